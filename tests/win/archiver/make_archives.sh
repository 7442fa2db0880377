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
# One LZMA2 stream in blocks of 1 MiB: a.txt fills the first block exactly, b.txt the six after
# it, so the decoder's threads are at work on b.txt's blocks when b.txt begins.
mkdir -p "$out/waits"
head -c 6000000 /dev/urandom | base64 -w 100 > "$out/waits/all"
truncate -s 7340032 "$out/waits/all"
head -c 1048576 "$out/waits/all" > "$out/waits/a.txt"
tail -c +1048577 "$out/waits/all" > "$out/waits/b.txt"
rm "$out/waits/all"
(cd "$out/waits" && 7zz a -bd -bso0 -mx5 -m0=LZMA2:c=1m ../waits.7z a.txt b.txt)
