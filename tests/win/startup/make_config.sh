#!/usr/bin/env bash
# Test data made on the host before the Wine tests run: a configuration folder (GBK texts) and
# its archive, protected with the password the stub derives from its key, and a payload archive.
#   make_config.sh OUTDIR KEY
set -euo pipefail
out=${1:?usage: make_config.sh OUTDIR KEY}
key=${2:?}
rm -rf "$out"
mkdir -p "$out/payload/子目录"
gbk() { iconv -f UTF-8 -t GBK > "$1"; }
password=$(printf '%s' "$key" | md5sum | cut -c1-32)
export LC_ALL=C.UTF-8

# config_dir NAME [EXTRA MAIN-SECTION LINE]
make_config() {
  local dir=$out/$1
  mkdir -p "$dir"
  printf '%s\r\n' '[Zorv软件安装配置]' 'Zorv软件名称=配置示例' '软件版本=2.5' \
    '安装位置=%ProgramFiles%\%ProductName%' '安装包封装模式=封装-1' '安装包显示释放=真' ${2:+"$2"} \
    '[安装包命令行]' 'hp=/后台' | gbk "$dir/data.ini"
  printf '%s\r\n' '[%ProductName%]' '数据=' '[%Version%]' '数据=' '[%ProgramFiles%]' '数据=' \
    '[%Logo%]' '数据=#资源数据_1' | gbk "$dir/variable.ini"
  printf 'title %%ProductName%% %%Version%% logo=[%%Logo%%]' | gbk "$dir/GUItext.ini"
  # var_data.ini: the keyed record "#资源数据_1" (name, 0x01, value, name, "end") holding
  # four binary bytes.
  { printf '#资源数据_1' | iconv -f UTF-8 -t GBK; printf '\001\001\377\000\376';
    printf '#资源数据_1end' | iconv -f UTF-8 -t GBK; } > "$dir/var_data.ini"
  # QVXREG.db, packed: a registry value with the product's name and one left for installation.
  /usr/bin/python3 - "$dir/QVXREG.db" <<'PY'
import struct, sys, zlib
data = 'REGdata1\x01%ProductName% 在 %InstallPath%REGdata1end'.encode('gbk')
open(sys.argv[1], 'wb').write(b'\x0d\x0f\x3e\x03' + struct.pack('<i', len(data)) + zlib.compress(data, 9))
PY
  (cd "$dir" && 7zz a -bd -bso0 -p"$password" -mhe=on "../$1.7z" .)
}

make_config config
# The same configuration protected for another key, its header left readable: the names are
# listed without the key, the content is not.
other_password=$(printf '%s' "another key" | md5sum | cut -c1-32)
(cd "$out/config" && 7zz a -bd -bso0 -p"$other_password" -mhe=off ../config_other_key.7z \
  data.ini variable.ini GUItext.ini var_data.ini)
# The same configuration with the payload in volume files beside the package.
make_config config_volumes '分卷大小=1000'
# Background mode chosen by the configuration instead of the switch.
make_config config_background '安装模式=后台安装'
printf 'payload file\n' > "$out/payload/子目录/文件.txt"
(cd "$out/payload" && 7zz a -bd -bso0 ../payload.7z .)
