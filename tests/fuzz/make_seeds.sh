#!/usr/bin/env bash
# Seeds of one fuzz target: small inputs of the shapes the program meets, written by hand (or by
# 7zz and mingw) so that a reader sees what each input means. What fuzzing found beyond them is
# kept, minimised, in tests/fuzz/corpus/TARGET. Texts inside one input are separated by the byte
# FF (see fuzz_support.h); the first byte of most inputs picks a mode.
#   make_seeds.sh TARGET CORPUS_DIR
set -euo pipefail
target=${1:?usage: make_seeds.sh TARGET CORPUS_DIR}
out=${2:?usage: make_seeds.sh TARGET CORPUS_DIR}
mkdir -p "$out"
[ -f "$out/.seeded" ] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

n=0
seed() {  # seed FORMAT [ARGS...]: one input written with printf
  n=$((n + 1))
  # shellcheck disable=SC2059
  printf "$@" > "$out/seed-$n"
}

# GBK texts used below: 安装 (install), 配置 (configuration), 中文 (Chinese), 卸载 (uninstall).
gbk_install='\xb0\xb2\xd7\xb0'
gbk_config='\xc5\xe4\xd6\xc3'
gbk_chinese='\xd6\xd0\xce\xc4'
gbk_uninstall='\xd0\xb6\xd4\xd8'

case "$target" in
archive)
  # Small archives of each kind the extraction tests cover, made by 7zz (plain, BCJ/BCJ2
  # executables, PPMd, store, non-solid, Delta, ARM64, AES with and without an encrypted header,
  # an unsupported method) and one behind leading bytes.
  mkdir -p "$work/src/d/中文" "$work/src/empty"
  for i in $(seq 1 40); do echo "line $i of the seed text, line $i again"; done > "$work/src/d/a.txt"
  printf 'x' > "$work/src/d/中文/b.txt"
  : > "$work/src/zero"
  head -c 3000 /bin/true > "$work/src/prog"  # x86 code for the branch filters
  for sw in "" "-mx9" "-m0=PPMd:mem=64k" "-mx0" "-ms=off" "-m0=Delta:2 -m1=LZMA" "-m0=ARM64 -m1=LZMA2" \
            "-pSecret" "-ppw -mhe=on" "-m0=BZip2" "-m0=BCJ -m1=LZMA -ms=off" \
            "-m0=BCJ2 -m1=LZMA2:d=64k -m2=LZMA:d=64k -m3=LZMA:d=64k -mb0:1 -mb0s1:2 -mb0s2:3"; do
    n=$((n + 1))
    # shellcheck disable=SC2086
    (cd "$work/src" && 7zz a -bd -bso0 $sw "$work/s$n.7z" . >/dev/null)
    cp "$work/s$n.7z" "$out/seed-$n.7z"
  done
  { printf 'MZ stub bytes QVX-mark=7zipdataA\001'; cat "$work/s1.7z"; printf 'QVX-mark=7zipdataB\001'; } > "$out/seed-behind.bin"
  ;;
ini)
  # options, section, key, value, second section, second key, file
  seed '\x00Setup\xffName\xffDemo\xffSetup\xffVersion\xff[Setup]\r\nName=Old\r\nVersion = 1.0 \r\n\r\n[Other]\r\nk="v"\r\n'
  seed '\x00New\xffk\xff  v  \xffSetup\xffName\xff[Setup]\r\nName=x'
  seed "\\x00${gbk_config}\\xff${gbk_install}\\xff'q'\\xff${gbk_config}\\xff${gbk_chinese}\\xff[${gbk_config}]\\n${gbk_chinese}=1\\n${gbk_install}=0\\n"
  seed '\x01s\xffk\xffv\xffs\xffK\xff[s]\rk=1\r[t]\rK=2'
  seed '\x05A\xffB\xffC\xffa\xffb\xff[a]\r\nrec\x01\x00\x02binary\r\n\nrecend\r\nb=2\r\n[A\x81]]\r\n'
  seed '\x06x\xffy\xffz\xffx\xffy\xff; comment\r\n[x]\r\n\r\n\r\n[y]\r\ny=1'
  ;;
keyed_records)
  # options, name, value, fixed start and length, buffer; or (0x80) a record list
  seed '\x00K\xffXYZ\xff\xff[s]\r\nk=v\r\nK\x01ABKendtail'
  seed '\x03N\xff2\xff\x05\x04\xffversion 1 of file\r\nN\x011Nend'
  seed "\\x00${gbk_uninstall}\\xffC:\\\\P\\xff\\xff${gbk_uninstall}\\x01C:\\\\old${gbk_uninstall}end"
  seed '\x00K\xff\xff\xffK is here, Kend'
  # Names of four bytes and more, as QVXREG.db has them: one the tail of another, one repeated.
  seed '\x00Path\xffName\xff\xffSubPath\x01a\x01SubPathendPath\x01C:\\PathendName\x01\x01Nameend Path\x01x\x01Pathend'
  seed '\x80AB\xffnew\xffAB\xffold\xff\xffCD\xffold\xffxx\xffAA\xff\xff'
  seed '\x80CC\xff\xffAB\xff1\xff\xffCD\xff\xff\xff'
  ;;
compressed_data)
  # options (0x80: stored bytes; else data), then the bytes
  /usr/bin/python3 - "$out" <<'EOF'
import struct, sys, zlib
out = sys.argv[1]
def stored(data, size=None):
    return b'\x0d\x0f\x3e\x03' + struct.pack('<i', len(data) if size is None else size) + zlib.compress(data, 9)
text = b'\xb0\xb2\xd7\xb0 data \x01\x02 ' * 40
seeds = [b'\x80' + stored(text), b'\x80' + stored(text, len(text) // 3), b'\x80' + stored(b'x'),
         b'\x80' + stored(text)[:30], b'\x09' + text, b'\x00' + bytes(range(256))]
for i, s in enumerate(seeds):
    open(f'{out}/seed-{i}', 'wb').write(s)
EOF
  ;;
package_blocks)
  # layout (0 alone, 1 forward edge, 2 stub edge, 3 reverse edge), edge offset, start, end, bytes
  stub='MZ\x90\x00stub image\x00\x00'
  payload='QVX-mark=7zipdataA\x017z\xbc\xaf\x27\x1c\x00\x03archiveQVX-mark=7zipdataB\x01'
  seed "\\x00\\x00\\xff\\xff${stub}\\x00${payload}"
  seed "\\x01\\x0c\\xff\\xff${stub}\\x00${payload}"
  seed "\\x01\\x22\\xff\\xff${stub}\\x00${payload}"
  seed "\\x02\\x05\\xff\\xff${stub}\\x00${payload}"
  seed "\\x03\\x30\\xff\\xff${stub}\\x00${payload}\\x00${payload}"
  seed '\x03\x03A\xffB\xffxA\x01one\x00B\x01A\x01two\x00B\x01'
  seed '\x01\x02A\xffB\xffB\x01A\x01B\x01'
  ;;
version_resource)
  # mode (even: a script; odd: the eight texts)
  seed '\x00%s' "$(printf '1 VERSIONINFO\r\nFILEVERSION 0,1,1010,2020\r\nFILEOS 0x40004\r\nFILETYPE 0x1\r\n{\r\n\tBLOCK "StringFileInfo"\r\n\t{\r\n\t\tBLOCK "080404B0"\r\n\t\t{\r\n\t\t\tVALUE "CompanyName", "C"\r\n\t\t}\r\n\t}\r\n\tBLOCK "VarFileInfo"\r\n\t{\r\n\t\tVALUE "Translation", 0x0804 0x04B0\r\n\t}\r\n}\r\n')"
  seed '\x00{\r\nBLOCK\r\nBLOCK "a"\r\n}\r\nVALUE "k", "v\r\n}\r\n}\r\nVALUE ,\r\n'
  seed "\\x01${gbk_uninstall}\\xffdemo\\xff1.0\\xff\\xff(c)\\xffuninst.exe\\xff${gbk_install}\\xff1.0.0"
  seed '\x01\xff\xff\xff\xff\xff\xff\xff'
  ;;
command_line)
  seed '"C:\\Program Files\\Demo\\setup.exe" /S "x y" z'
  seed 'C:\\Demo\\uninst.exe -u\t"C:\\Program Files\\Demo"'
  seed "\"C:\\\\${gbk_chinese}\\\\a.exe\"x y \\x81"
  seed 'notepad.exe "a""b" ""'
  ;;
archiver_command)
  # mode 0: archive, output folder, password, include list, exclude list
  seed "\\x00C:\\\\T\\\\a.7z\\xffC:\\\\T\\\\${gbk_chinese}\\xffpw\\xffbin,doc\\\\a.txt\\xff"
  seed '\x00C:\\T\\a.7z\xffC:\\T\\x\\\xff\xff\xffa.txt,,b.txt'
  seed '\x00a b.7z\xff\xff\xff,\xff'
  # mode 1: a command text in UTF-16LE
  printf '\001' > "$out/seed-utf16"
  printf 'e "C:\\T\\a.7z" -hide -y -o"C:\\out" "a" -p"pw" * -x!"b" -aoa' | iconv -f UTF-8 -t UTF-16LE >> "$out/seed-utf16"
  # mode 2: two sizes
  seed '\x02\x64\x00\x00\x00\x1d\x00\x00\x00'
  seed '\x02\xff\xff\xff\xff\x39\x30\x00\x00'
  ;;
dll_args)
  # mode 0: (name, type choice, value) triples; mode 1: two numbers; mode 2: db, ini, notice
  seed '\x00msg\xff\x02\xff1002\xffp1\xff\x00\xffhello\xffp2\xff\x01\xff\x01\x02z\xff\xff\x03\xff1.5'
  seed '\x01\x02\x00\x00\x00\xff\xff\xff\xff'
  seed '\x02imageDLLparam_endMZ\x90\xffDLLmd1DLLmd_endDLLnamefDLLname_endDLLparama\xffnoticeDLLparam_end\xff\xef\xbc\x8c1003'
  ;;
pe)
  # options, resource type name (empty: KEY), then a program file: tiny PE32 and PE32+ programs
  # with a KEY 250 resource, built like the package builder's test fixtures when the mingw tool
  # chains are there.
  echo 'int main(void) { return 0; }' > "$work/stub.c"
  printf 'Zq7' > "$work/key.bin"
  echo '250 KEY "key.bin"' > "$work/stub.rc"
  for arch in i686 x86_64; do
    if command -v $arch-w64-mingw32-gcc-posix >/dev/null && command -v $arch-w64-mingw32-windres >/dev/null; then
      (cd "$work" && $arch-w64-mingw32-windres stub.rc -O coff -o stub-$arch.o &&
       $arch-w64-mingw32-gcc-posix -s -Os -o stub-$arch.exe stub.c stub-$arch.o)
      { printf '\001\377'; cat "$work/stub-$arch.exe"; } > "$out/seed-$arch"
    fi
  done
  seed '\x01\xffMZ'
  ;;
picture)
  # mode 0, then a file's first bytes: PNG (500x314), JPEG (an APP0 segment, fill bytes, then the
  # frame: 288x164), BMP bottom up and top down, GIF, an icon of one image; mode 1: a plain
  # picture's width and height.
  seed '\x00\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x01\xf4\x00\x00\x01\x3a\x08\x02\x00\x00\x00'
  seed '\x00\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xff\xc0\x00\x11\x08\x01\x20\x00\xa4\x03\x01\x22\x00'
  seed '\x00BM\x36\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\xa4\x00\x00\x00\x20\x01\x00\x00\x01\x00\x18\x00'
  seed '\x00BM\x36\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x10\x00\x00\x00\xf0\xff\xff\xff\x01\x00\x18\x00'
  seed '\x00GIF89a\x20\x00\x10\x00\x80\x00\x00'
  seed '\x00\x00\x00\x01\x00\x01\x00\x10\x10\x00\x00\x01\x00\x20\x00\x04\x00\x00\x00\x16\x00\x00\x00ICON'
  seed '\x01\x10\x08'
  ;;
archiver_output)
  seed 'OK'
  seed "Error 0x8013\r\n8013 112 C:\\\\Program Files\\\\${gbk_chinese}\\\\a.exe\r\n8013 5 C:\\\\T\\\\b.dll"
  seed 'Error 0x8013\r\n8013 4294967295 x\r\n80G3 1 y\r\n8013  z\r\n8013 1'
  ;;
uninstall_record)
  # mode byte (1: the moved installation's files exist), install folder, recorded install
  # folder, uninst.ini: the settings section with the shortcut count and lists, the keyed file
  # and registry lists (name, 0x01, lines, name + "end"). The fuzz tree keeps literals in UTF-8,
  # so the names are written in UTF-8 here.
  files='卸载路径\x01C:\\Program Files\\Demo\\a.exe\r\nC:\\Program Files\\Demo\\中文\\b.dll\r\n卸载路径end'
  seed '\x00C:\\Program Files\\Demo\xffC:\\Program Files\\Demo\xff[软件卸载配置]\r\n快捷方式个数=2\r\n快捷方式1=C:\\users\\u\\Desktop\\Demo.lnk，C:\\users\\Public\\Desktop\\Demo.lnk，\r\n快捷方式2=C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Demo\\Demo.LNK，\r\n\r\n'"${files}"'\r\n卸载注册表\x01HKEY_CURRENT_USER\\Software\\Demo\r\n卸载注册表end\r\n'
  seed '\x01C:\\Demo\xffD:\\Old\\Demo\xff卸载路径\x01D:\\Old\\Demo\\a.txt\r\nd:\\old\\demo\\x\\y.txt\r\nC:\\Demo\\z.txt\r\nC:\\Demoz\\w.txt\r\n卸载路径end'
  ;;
archive_check)
  # mode (1: the target sets the start header's CRCs), flip byte, flip place (two bytes), archive.
  # The archives are laid out as the package builder writes a configuration: the start header,
  # the packed streams (file data, then the encrypted header), and the header description naming
  # the encrypted header's stream with its CRC. The encrypted bytes are stand-ins: nothing here is
  # decrypted. Then archives 7zz makes, whose description has no CRC of the encrypted bytes.
  /usr/bin/python3 - "$out" <<'EOF'
import struct, sys, zlib
out = sys.argv[1]
crc = lambda b: zlib.crc32(b) & 0xFFFFFFFF
def archive(streams, described, with_crc=True, cut=0):
    packed = b''.join(streams)
    pos = sum(len(s) for s in streams[:len(streams) - described])
    d = b'\x17\x06' + bytes([pos, described, 0x09]) + bytes(len(s) for s in streams[-described:])
    if with_crc:
        d += b'\x0a\x01' + b''.join(struct.pack('<I', crc(s)) for s in streams[-described:])
    # The folder of the encrypted header: 7zAES then LZMA, its unpacked sizes, no CRC.
    d += b'\x00\x07\x0b\x01\x00\x02\x24\x06\xf1\x07\x01\x02\x00\x00\x01\x5d\x00\x00\x10\x00\x00\x0c\x30\x2a\x00\x00'
    start = struct.pack('<QQI', len(packed), len(d), crc(d))
    a = b'7z\xbc\xaf\x27\x1c\x00\x04' + struct.pack('<I', crc(start)) + start + packed + d
    return a[:len(a) - cut]
data = bytes(range(7, 55)) * 2
header = bytes((i * 37) & 0xFF for i in range(48))
seeds = [b'\x00\x00\x00\x00' + archive([data, header], 1),
         b'\x00\x10\x28\x00' + archive([data, header], 1),            # a flip in the file data
         b'\x00\x01\x84\x00' + archive([data, header], 1),            # in the encrypted header
         b'\x00\x40\xb3\x00' + archive([data, header], 1),            # in the description
         b'\x01\x80\x05\x00' + archive([data, header[:16], header[16:]], 2),
         b'\x00\x00\x00\x00' + b'xy' + archive([header], 1)[2:],      # as a package stores it
         b'\x00\x00\x00\x00' + archive([data, header], 1, with_crc=False),
         b'\x00\x00\x00\x00' + archive([data, header], 1, cut=1),
         b'\x01\x00\x00\x00' + archive([], 0)[:32]]
for i, s in enumerate(seeds):
    open(f'{out}/seed-{i}', 'wb').write(s)
EOF
  mkdir -p "$work/src"
  for i in $(seq 1 20); do echo "line $i of the configuration"; done > "$work/src/a.ini"
  for sw in "-ppw -mhe=on" "-mx1"; do
    n=$((n + 1))
    # shellcheck disable=SC2086
    (cd "$work/src" && 7zz a -bd -bso0 $sw "$work/c$n.7z" . >/dev/null)
    { printf '\000\000\000\000'; cat "$work/c$n.7z"; } > "$out/seed-7zz-$n"
  done
  ;;
config_texts)
  # options, then texts: path, name, and files and variables for the substitution
  seed '\x05HKEY_LOCAL_MACHINE\\Software\\Demo\xffInstallDir\xffname=%%ProductName%%\xff\xff\xff\xff%%ProductName%%\xffDemo\xff%%Icon%%\xff#res_1\xff\xff'
  seed "\\x81C:\\\\${gbk_chinese}\\\\\\x81\\\\b\\xffCtrl+Alt+F5\\xffc:\\\\program files\\\\app\\\\"
  seed '\x00HKEY_CURRENT_USER\xffSHIFT+1\xff1$\xef\xbc\x8c0$\xef\xbc\x8c1'
  seed '\x40C:\\a\\.\\b\\\xff-2147483649\xff'
  ;;
*)
  echo "make_seeds.sh: no seeds for $target" >&2
  exit 1
  ;;
esac
touch "$out/.seeded"
