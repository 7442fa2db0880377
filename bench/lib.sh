# Shared by the benchmarks. Source it; every benchmark prints its results on stdout as lines
#   RESULT <name> <ratio> <goal> <note>
# (tab-separated; the goal is a ratio the result must not exceed) and its progress on stderr.
# bench/run gathers the RESULT lines into one table.

bench_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_work=$bench_top/build/bench
mkdir -p "$bench_work"

say() { printf '%s\n' "$*" >&2; }
die() { printf '%s: %s\n' "$(basename "$0")" "$*" >&2; exit 1; }

# result NAME RATIO GOAL NOTE
result() { printf 'RESULT\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4"; }

now() { date +%s.%N; }
# elapsed START: seconds since START (from now)
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN {printf "%.6f\n", b - a}'; }

median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# pair_ratios FILE: FILE holds "ours peer" per line; prints the median of ours / peer, the median
# of ours and the median of the peer.
pair_ratios() {
  local r o p
  r=$(awk '$2 > 0 {print $1 / $2}' "$1" | median)
  o=$(awk '{print $1}' "$1" | median)
  p=$(awk '{print $2}' "$1" | median)
  printf '%.3f %.4f %.4f\n' "$r" "$o" "$p"
}

# need_space BYTES: stops unless the build tree's file system has that much room.
need_space() {
  local free
  free=$(df -P -B1 "$bench_work" | awk 'NR == 2 {print $4}')
  [ "$free" -ge "$1" ] || die "needs $(($1 >> 20)) MiB free in $bench_work, has $((free >> 20)) MiB"
}

# build PRESET TARGET...: configures the preset when needed and builds just those targets.
build() {
  local preset=$1; shift
  (cd "$bench_top" && { [ -f "build/$preset/build.ninja" ] || cmake --preset "$preset" >/dev/null; } &&
     cmake --build "build/$preset" --target "$@" -j2 >/dev/null) || die "building $* ($preset) failed"
}

# at_exit COMMAND: runs COMMAND when the benchmark ends, after those given before. A bare
# "trap ... EXIT" would replace the one that stops the private display, or be replaced by it.
bench_exit_commands=()
bench_run_exit_commands() {
  local c
  for c in "${bench_exit_commands[@]}"; do eval "$c"; done
}
at_exit() {
  bench_exit_commands+=("$1")
  trap bench_run_exit_commands EXIT
}

# A wine64 prefix of the benchmarks' own under build/bench/wine, a display, a warm server.
bench_wine() {
  # shellcheck source=tests/wine/env.sh
  . "$bench_top/tests/wine/env.sh"
  wine_env "$bench_work/wine"
  wine_display_ready
  # wine_display_ready stops its Xvfb from a trap of its own; keep that with the others.
  # shellcheck disable=SC2016  # expanded when the benchmark ends
  if [ -n "${QVX_XVFB_PID:-}" ]; then at_exit 'kill "$QVX_XVFB_PID" 2>/dev/null || true'; fi
  wine_prefix_ready
}

# Windows path of a Linux path (drive Z: is /).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# probe_run PROGRAM [ARG...]: runs a Windows program under bench_probe (built in the win64 tree)
# and prints its time in seconds, from CreateProcess to its end inside Wine, so that Wine's own
# start is not counted; stops the benchmark unless the program exits with 0.
probe_run() {
  local o
  o=$("$WINE" "$bench_top/build/win64/bin/bench_probe.exe" run "$@" </dev/null | tr -d '\r')
  [ "$(awk '{print $4}' <<<"$o")" = 0 ] || die "failed under bench_probe: $* ($o)"
  awk '{print $2}' <<<"$o"
}

# make_package OUT PAYLOAD_DIR LEVEL [MKSETUP_OPTION...]: a setup package of the win64 stub with the benchmarks'
# configuration (product QvxBench 1.0, installed to Program Files\QvxBench, an uninstaller, no
# shortcuts, no programs run). The wizard's caption is "QvxBench1.0-安装向导".
bench_caption='QvxBench1.0-安装向导'
bench_install_dir_name=QvxBench
make_package() {
  local out=$1 payload=$2 level=$3 cfg=$bench_work/config
  shift 3
  rm -rf "$cfg"
  mkdir -p "$cfg"
  cat > "$cfg/data.ini" <<'INI'
[Zorv软件安装配置]
Zorv软件名称=QvxBench
软件版本=1.0
公司名称=QvxBench
安装位置=%ProgramFiles%\QvxBench
是否生成卸载程序=1
安装模式=正常安装
安装后是否显示完成界面=真
INI
  cp "$bench_top/examples/demo/config/variable.ini" "$cfg/"
  "$bench_top/build/native/bin/mksetup" --stub "$bench_top/build/win64/bin/setup-stub.exe" \
    --config "$cfg" --payload "$payload" --level "$level" -o "$out" "$@" >&2 || die "mksetup failed"
  rm -rf "$cfg"
}

# The installed product in the benchmarks' prefix (removed between runs).
bench_installed() { printf '%s/drive_c/Program Files/%s' "$WINEPREFIX" "$bench_install_dir_name"; }
