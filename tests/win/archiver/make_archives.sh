#!/usr/bin/env bash
# Test data for the DLL tests under Wine, made at test time: a source tree and two archives of
# it by 7zz (plain, and encrypted with an encrypted header).
set -euo pipefail
out=${1:?usage: make_archives.sh OUTDIR}
rm -rf "$out"
mkdir -p "$out/src/sub" "$out/src/中文目录"
# Big enough for several in-process callbacks (one at least every 256 KiB).
{ yes 'a line of text for the archive engine' || true; } | head -c 800000 > "$out/src/big.txt"
printf 'small file\n' > "$out/src/sub/small.txt"
printf '中文内容\n' > "$out/src/中文目录/说明.txt"
export LC_ALL=C.UTF-8
(cd "$out/src" && 7zz a -bd -bso0 -mx5 ../plain.7z . && 7zz a -bd -bso0 -pSecret -mhe=on ../aes.7z .)
# LZMA2 in independent blocks of 128 KiB, for the decoder's threads.
(cd "$out/src" && 7zz a -bd -bso0 -mx5 -m0=LZMA2:c=128k ../blocks.7z .)
# One block of 48 MB that decodes slowly (little redundancy): the engine waits for it before the
# first byte of data.txt can be written.
mkdir -p "$out/slow"
head -c 36000000 /dev/urandom | base64 > "$out/slow/data.txt"
(cd "$out/slow" && 7zz a -bd -bso0 -mx1 -m0=LZMA2:c=64m ../slow.7z data.txt)
rm -rf "$out/slow"
