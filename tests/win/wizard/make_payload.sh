#!/usr/bin/env bash
# Payload archives made on the host before the installation tests run:
#   make_payload.sh OUTDIR
# payload.7z (three files, one in a Chinese folder), secret.7z (the same, password "secret"),
# damaged.7z (payload.7z with its packed data altered).
set -euo pipefail
out=${1:?usage: make_payload.sh OUTDIR}
rm -rf "$out"
mkdir -p "$out/files/b" "$out/files/子目录"
export LC_ALL=C.UTF-8
printf 'first\r\n' > "$out/files/a.txt"
printf 'second\r\n' > "$out/files/b/c.txt"
head -c 200000 /dev/urandom > "$out/files/子目录/数据.bin"
(cd "$out/files" && 7zz a -bd -bso0 -mx1 ../payload.7z a.txt b 子目录)
(cd "$out/files" && 7zz a -bd -bso0 -mx1 -psecret ../secret.7z a.txt b 子目录)
cp "$out/payload.7z" "$out/damaged.7z"
# Flip bytes inside the packed streams (behind the 32-byte signature header).
printf '\377\377\377\377\377\377\377\377' | dd of="$out/damaged.7z" bs=1 seek=4000 conv=notrunc status=none
