# Shared Wine environment for the test runner, end-to-end tests and ./dev demo.
# Source it, then call wine_env BUILD_DIR, wine_prefix_ready and wine_display_ready.

WINE=${WINE:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}

wine_env() {
  local build=$1
  export WINEPREFIX=$build/wineprefix
  # A private HOME: otherwise the prefix's Desktop and Documents link into the real home folder.
  export HOME=$build/winehome
  export WINEDEBUG=${WINEDEBUG:--all}
  # Code page 936 for the ANSI functions, as on a Chinese Windows.
  export LC_ALL=zh_CN.UTF-8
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
