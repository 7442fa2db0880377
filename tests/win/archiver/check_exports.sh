#!/usr/bin/env bash
# 7-zip32.dll as a caller sees it: the six exports under their undecorated names (stdcall names
# on i686 would otherwise carry @N), system DLLs only among the imports, and the size of the
# shipped i686 build within 160 KB.
#   check_exports.sh OBJDUMP DLL [MAX_BYTES]
set -euo pipefail
objdump=$1 dll=$2 max=${3:-}
[ -f "$dll" ] || { echo "missing: $dll (build the preset first)"; exit 1; }
dump=$("$objdump" -p "$dll")
names=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/\[ *[0-9]+\]/ {print $NF}' | sort | tr '\n' ' ')
want="SevenZip SevenZipCheckArchive SevenZipGetRunning SevenZipGetVersion SevenZipKillOwnerWindowEx SevenZipSetOwnerWindowEx "
if [ "$names" != "$want" ]; then
  echo "exports: '$names'"; echo "wanted:  '$want'"; exit 1
fi
imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/ {print toupper($3)}' | sort -u | tr '\n' ' ')
for i in $imports; do
  case $i in KERNEL32.DLL|USER32.DLL|MSVCRT.DLL|ADVAPI32.DLL) ;; *) echo "non-system import: $i"; exit 1 ;; esac
done
size=$(stat -c %s "$dll")
echo "$dll: $size bytes; exports: $names; imports: $imports"
if [ -n "$max" ] && [ "$size" -gt "$max" ]; then echo "larger than $max bytes"; exit 1; fi
