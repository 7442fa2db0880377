#!/bin/sh
# The stub is built without exceptions and printf; one make_shared or to_wstring links the
# exception machinery, the demangler or the C library's printf back in (well over 100 KB).
#   check_stub_map.sh setup-stub.map
# Fails when the linker pulled any of them from the runtime libraries.
map=${1:?usage: check_stub_map.sh setup-stub.map}
pulled=$(awk '/Archive member included/ { on = 1 } /Discarded input sections/ { on = 0 } on' "$map" |
  grep -oE '\((cp-demangle|eh_personality|eh_throw|[a-z0-9_-]*mingw_pformatw?)\.o\)$' | sort -u)
if [ -n "$pulled" ]; then
  echo "the stub links runtime pieces it must not: $pulled"
  echo "see 'Archive member included' in $map for what references them"
  exit 1
fi
echo "ok: no exception machinery, demangler or printf in the stub"
