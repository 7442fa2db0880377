#!/usr/bin/env bash
# Seed corpus for archive_fuzz: small archives of each kind the extraction tests cover, made by
# 7zz (plain, BCJ/BCJ2 executables, PPMd, store, non-solid, Delta, ARM64, AES with and without an
# encrypted header, an unsupported method) and one behind leading bytes.
set -euo pipefail
out=${1:?usage: make_seeds.sh CORPUS_DIR}
mkdir -p "$out"
[ -f "$out/.seeded" ] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/d/中文" "$work/src/empty"
for i in $(seq 1 40); do echo "line $i of the seed text, line $i again"; done > "$work/src/d/a.txt"
printf 'x' > "$work/src/d/中文/b.txt"
: > "$work/src/zero"
head -c 3000 /bin/true > "$work/src/prog"  # x86 code for the branch filters
export LC_ALL=C.UTF-8
n=0
for sw in "" "-mx9" "-m0=PPMd" "-mx0" "-ms=off" "-m0=Delta:2 -m1=LZMA" "-m0=ARM64 -m1=LZMA2" \
          "-pSecret" "-ppw -mhe=on" "-m0=BZip2" "-m0=BCJ -m1=LZMA -ms=off"; do
  n=$((n + 1))
  # shellcheck disable=SC2086
  (cd "$work/src" && 7zz a -bd -bso0 $sw "$work/s$n.7z" . >/dev/null)
  cp "$work/s$n.7z" "$out/seed-$n.7z"
done
{ printf 'MZ stub bytes QVX-mark=7zipdataA\001'; cat "$work/s1.7z"; printf 'QVX-mark=7zipdataB\001'; } > "$out/seed-behind.bin"
touch "$out/.seeded"
