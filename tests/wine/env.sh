# Shared Wine environment for the test runner, end-to-end tests and ./dev demo.
# Source it, then call wine_env BUILD_DIR, wine_prefix_ready and wine_display_ready.

WINE=${WINE:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
# Read before wine_env moves HOME.
QVX_DEPS_DIR=${QVX_DEPS_DIR:-$HOME/.cache/qvxsetup}
# The zh_CN.UTF-8 locale compiled by ./dev deps into the dependency cache. A locale in the system's
# archive does not last: every install or upgrade of the locales package (wine32:i386 brings one)
# rebuilds that archive from /etc/locale.gen and drops what was added by hand.
QVX_LOCPATH=$QVX_DEPS_DIR/locale

# Compiles the locale into QVX_LOCPATH (about 10 s); needs the locales package's sources.
wine_locale_build() {
  rm -rf "$QVX_LOCPATH.tmp"
  mkdir -p "$QVX_LOCPATH.tmp"
  localedef -i zh_CN -f UTF-8 "$QVX_LOCPATH.tmp/zh_CN.UTF-8" &&
    rm -rf "$QVX_LOCPATH" && mv "$QVX_LOCPATH.tmp" "$QVX_LOCPATH"
}

# Prints why the locale does not resolve through QVX_LOCPATH, or nothing when it does.
wine_locale_missing() {
  local charmap
  if [ ! -d "$QVX_LOCPATH/zh_CN.UTF-8" ]; then
    echo "the zh_CN.UTF-8 locale is not in $QVX_LOCPATH (./dev deps makes it)"
    return 0
  fi
  charmap=$(LOCPATH=$QVX_LOCPATH LC_ALL=zh_CN.UTF-8 locale charmap 2>&1)
  [ "$charmap" = UTF-8 ] ||
    echo "the zh_CN.UTF-8 locale in $QVX_LOCPATH does not load ($charmap); ./dev deps makes it again"
}

wine_env() {
  local build=$1
  export WINEPREFIX=$build/wineprefix
  # A private HOME: otherwise the prefix's Desktop and Documents link into the real home folder.
  export HOME=$build/winehome
  export WINEDEBUG=${WINEDEBUG:--all}
  # Code page 936 for the ANSI functions, as on a Chinese Windows; without the locale Wine cannot
  # open files with Chinese names.
  # This shell itself may not find the locale (glibc reads LOCPATH from the environment the shell
  # started with), which is only a warning about the shell's own locale.
  export LOCPATH=$QVX_LOCPATH
  export LC_ALL=zh_CN.UTF-8 2>/dev/null
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
  mkdir -p "$HOME"
}

# Creates the prefix once (about 15 s); concurrent callers wait for the first one. Everything the
# Wine processes inherit goes to a log: a server or service left holding the caller's stdout
# would keep ctest waiting for the pipe to close.
wine_prefix_ready() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.qvx-ready" ]; then
      rm -rf "$WINEPREFIX"
      (
        exec 9>&- </dev/null >"$WINEPREFIX.log" 2>&1
        DISPLAY= "$WINE" wineboot -i
        "$WINESERVER" -w
        mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
        cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" || true
        # A crashing program must end, not wait forever on a dialog.
        "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
        "$WINESERVER" -w
      )
      touch "$WINEPREFIX/.qvx-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
  # Keep the server warm between the many short runs of a test session, and let a throw-away
  # process start Wine's system services, so that they hold /dev/null and not our caller's pipes.
  "$WINESERVER" -p20 </dev/null >/dev/null 2>&1 || true
  "$WINE" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
}

# Starts a private Xvfb when there is no display; it is stopped by its PID when the caller exits.
wine_display_ready() {
  if [ -n "${DISPLAY:-}" ]; then return 0; fi
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  QVX_XVFB_PID=$!
  local n
  read -r n <"$fifo"
  rm -f "$fifo"
  export DISPLAY=:$n
  trap 'kill "$QVX_XVFB_PID" 2>/dev/null || true' EXIT
}

# Prints why Wine in the current environment (wine_env or win32_env, prefix ready) is not what the
# tests need, or nothing: a program must create a file with a Chinese name and read it back, and
# its output to a pipe must be GBK (code page 936). LOADER is the Wine loader (default $WINE).
wine_check_chinese_files() {
  local loader=${1:-$WINE} dir out name=检查文件 reason
  reason=$(wine_locale_missing)
  if [ -n "$reason" ]; then echo "$reason"; return 0; fi
  dir=$(mktemp -d)
  out=$(cd "$dir" && "$loader" cmd /c "echo 中文内容>$name.txt & type $name.txt" </dev/null 2>/dev/null |
        tr -d '\r' | iconv -f GBK -t UTF-8 2>/dev/null) || true
  if [ ! -f "$dir/$name.txt" ]; then
    echo "a Wine program cannot create a file with a Chinese name (wine printed: ${out:-nothing})"
  elif ! grep -q 中文内容 <<<"$out"; then
    echo "a Wine program does not read back a Chinese text in code page 936 (it printed: ${out:-nothing})"
  fi
  rm -rf "$dir"
}

# What a run leaves in the temporary folder (wine_env, prefix ready). QVX_TEMP is that folder as
# a Unix path; by default the current user's in the prefix (a script that points TEMP elsewhere
# sets QVX_TEMP). Take a snapshot before the run, then ask what is new after it:
#   before=$(temp_snapshot); ...; check "nothing left" "" "$(temp_left_behind "$before")"
wine_temp_dir() {
  if [ -n "${QVX_TEMP:-}" ]; then echo "$QVX_TEMP"; return 0; fi
  find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 4 -type d -name Temp ! -path '*/Public/*' |
    sort | head -n1
}

# Every path under the temporary folder, relative to it, one a line.
temp_snapshot() {
  local dir
  dir=$(wine_temp_dir)
  [ -n "$dir" ] && [ -d "$dir" ] || return 0
  (cd "$dir" && find . -mindepth 1 | sort)
}

# temp_left_behind BEFORE [NAME-PATTERN...]: the paths under the temporary folder now that were
# not in the snapshot BEFORE, space separated, the top-most of each new tree only (a new folder
# stands for its contents). Entries of the temporary folder itself whose name matches a
# NAME-PATTERN (a shell pattern) are not counted: the caller says why each is allowed to stay.
temp_left_behind() {
  local before=$1 path name pattern allowed
  shift
  comm -13 <(printf '%s\n' "$before") <(temp_snapshot) |
    awk 'top == "" || index($0, top "/") != 1 { print; top = $0 }' |
    while IFS= read -r path; do
      [ -n "$path" ] || continue
      name=${path#./}
      name=${name%%/*}
      allowed=no
      for pattern in "$@"; do
        # shellcheck disable=SC2254
        case $name in $pattern) allowed=yes ;; esac
      done
      [ "$allowed" = yes ] || printf '%s\n' "${path#./}"
    done | tr '\n' ' ' | sed 's/ $//'
}
