# The 32-bit Wine of the i686 tier. This kernel runs no 32-bit Linux code, so the i386 Wine loader
# runs under qemu-i386. Wine starts every new Windows process by executing its loader again, so
# the kernel must hand that loader to qemu by itself: a binfmt entry does it. The entry matches
# only a marked copy of the loader (byte 15 of its ELF header is 'Q'), never an ordinary i386
# program, so no other Wine or 32-bit program on the machine goes through qemu.
#
# Source it; ./dev and tests/win32/run use these functions. Nothing here runs on sourcing.

W32_DEPS=${QVX_DEPS_DIR:-$HOME/.cache/qvxsetup}
W32_QEMU=$W32_DEPS/qemu/qemu-i386
# The marked loader in a tree that looks like Wine's own install: the loader finds its server,
# its libraries and its data relative to its own location.
W32_TREE=$W32_DEPS/wine32
W32_WINE=$W32_TREE/lib/wine/wine
W32_WINESERVER=$W32_TREE/lib/wine/wineserver
W32_SYSTEM_WINE=/usr/lib/wine/wine
W32_BINFMT_DIR=/proc/sys/fs/binfmt_misc
W32_BINFMT_NAME=qvx-wine32
# The binfmt entry is the machine's, not one build tree's: its locks are machine-wide too.
W32_LOCK_DIR=/tmp/qvx-wine32.locks

# Succeeds when FILE is a qemu-i386 of major version 10 or newer (older ones make every Wine
# process take about a minute).
win32_qemu_version_ok() {
  local v
  v=$("$1" --version 2>/dev/null | sed -nE '1s/.*version ([0-9]+)\..*/\1/p')
  [ -n "$v" ] && [ "$v" -ge 10 ]
}

# Prints why the tier cannot run here, or nothing when it can.
win32_missing() {
  if [ ! -x "$W32_SYSTEM_WINE" ] || [ ! -x /usr/lib/wine/wineserver ]; then
    echo "wine32:i386 is not installed (./dev deps installs it)"
  elif [ ! -x "$W32_QEMU" ]; then
    echo "no qemu-i386 in $W32_DEPS/qemu (./dev deps fetches it)"
  elif ! win32_qemu_version_ok "$W32_QEMU"; then
    echo "$W32_QEMU is older than version 10 (./dev deps fetches a newer one)"
  elif ! win32_binfmt_mounted 2>/dev/null; then
    echo "binfmt_misc is not mounted and cannot be mounted here (needs root)"
  elif [ ! -w "$W32_BINFMT_DIR/register" ]; then
    echo "cannot register a binfmt entry (needs root)"
  fi
}

# The 20 bytes the entry matches: the marked loader's ELF identification, type and machine.
win32_magic() {
  head -c 20 "$W32_WINE" | od -An -v -tx1 | tr -d ' \n'
}

# Builds the marked loader tree, or refreshes it when the system's loader changed (an upgrade of
# wine32 must not leave an old loader talking to new libraries).
win32_loader_ready() {
  local tmp
  mkdir -p "$W32_TREE/lib/wine" "$W32_TREE/share"
  tmp=$(mktemp "$W32_WINE.XXXXXX")
  cp "$W32_SYSTEM_WINE" "$tmp"
  printf 'Q' | dd of="$tmp" bs=1 seek=15 conv=notrunc status=none
  chmod 755 "$tmp"
  if cmp -s "$tmp" "$W32_WINE"; then rm -f "$tmp"; else mv -f "$tmp" "$W32_WINE"; fi
  ln -sfn /usr/lib/wine/wineserver "$W32_TREE/lib/wine/wineserver"
  ln -sfn /usr/lib/i386-linux-gnu "$W32_TREE/lib/i386-linux-gnu"
  ln -sfn /usr/share/wine "$W32_TREE/share/wine"
}

win32_binfmt_mounted() {
  [ -e "$W32_BINFMT_DIR/register" ] && return 0
  mount -t binfmt_misc binfmt_misc "$W32_BINFMT_DIR"
}

win32_binfmt_register() {
  local magic mask line
  magic=$(win32_magic | sed 's/../\\x&/g')
  mask=$(printf '\\xff%.0s' $(seq 20))
  [ -e "$W32_BINFMT_DIR/$W32_BINFMT_NAME" ] && echo -1 > "$W32_BINFMT_DIR/$W32_BINFMT_NAME"
  # P: the loader gets the argv[0] it was started with, as without qemu. O: qemu is handed the
  # opened loader. F: the kernel opens qemu now, not at every start.
  line=":$W32_BINFMT_NAME:M:0:$magic:$mask:$W32_QEMU:POF"
  printf '%s' "$line" > "$W32_BINFMT_DIR/register"
}

# Takes part in the machine-wide use of the binfmt entry until win32_binfmt_release. Every user
# holds a shared lock; whoever finds no other user (re)registers the entry, so a stale one from a
# killed run is replaced, and the last user to leave removes it. A second lock serialises the
# register and remove steps.
win32_binfmt_acquire() {
  mkdir -p "$W32_LOCK_DIR"
  exec {W32_MUTEX_FD}>"$W32_LOCK_DIR/mutex" {W32_USERS_FD}>"$W32_LOCK_DIR/users"
  flock -x "$W32_MUTEX_FD"
  win32_binfmt_mounted
  if flock -xn "$W32_USERS_FD"; then
    win32_binfmt_register
  elif [ ! -e "$W32_BINFMT_DIR/$W32_BINFMT_NAME" ]; then
    win32_binfmt_register
  fi
  flock -s "$W32_USERS_FD"
  flock -u "$W32_MUTEX_FD"
}

# Wine processes must not inherit the lock descriptors: a server that outlives the run would
# count as a user for as long as it lives. Call it in the subshell that starts Wine.
win32_close_lock_fds() {
  [ -n "${W32_USERS_FD:-}" ] || return 0
  exec {W32_USERS_FD}>&- {W32_MUTEX_FD}>&-
}

win32_binfmt_release() {
  [ -n "${W32_USERS_FD:-}" ] || return 0
  exec {W32_USERS_FD}>&- {W32_MUTEX_FD}>&-
  W32_USERS_FD=
  win32_binfmt_sweep
}

# Removes the entry unless a run is using it: the end of a run, and the end of a test session
# (a run killed outright could not remove it itself).
win32_binfmt_sweep() {
  [ -d "$W32_LOCK_DIR" ] || return 0
  (
    flock -x 8
    if flock -xn 9 && [ -e "$W32_BINFMT_DIR/$W32_BINFMT_NAME" ]; then
      echo -1 > "$W32_BINFMT_DIR/$W32_BINFMT_NAME"
    fi
  ) 8>"$W32_LOCK_DIR/mutex" 9>"$W32_LOCK_DIR/users"
}

# The Wine environment of a build tree: the one of tests/wine/env.sh (wine_env, which the caller
# has sourced) with a 32-bit prefix.
win32_env() {
  wine_env "$1"
  export WINEARCH=win32
}

# Creates the prefix once (about 25 s under qemu); concurrent callers wait for the first one.
# Needs the binfmt entry; fails when the prefix cannot be made. Everything the Wine processes inherit goes to a log: a server or service
# left holding the caller's stdout would keep ctest waiting for the pipe to close.
win32_prefix_ready() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.qvx-ready" ]; then
      rm -rf "$WINEPREFIX"
      # Chained: errexit does not hold inside a command whose status is tested.
      (
        exec 9>&- </dev/null >"$WINEPREFIX.log" 2>&1
        DISPLAY= "$W32_WINE" wineboot -i &&
          "$W32_WINESERVER" -w &&
          mkdir -p "$WINEPREFIX/drive_c/windows/Fonts" &&
          { cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" || true; } &&
          # A crashing program must end, not wait forever on a dialog.
          "$W32_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f &&
          "$W32_WINESERVER" -w
      ) || { echo "win32: creating $WINEPREFIX failed, see $WINEPREFIX.log" >&2; exit 1; }
      touch "$WINEPREFIX/.qvx-ready"
    fi
  ) 9>"$WINEPREFIX.lock" || return 1
  # Keep the server warm for 20 s between the short runs of a test session (every cold start
  # costs seconds under qemu), and let a throw-away process start Wine's system services, so that
  # they hold /dev/null and not our caller's pipes.
  "$W32_WINESERVER" -p20 </dev/null >/dev/null 2>&1 || true
  "$W32_WINE" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
}

# The Wine of a preset for an end-to-end script, with a prefix of its own in WORK and a display:
# wine64 for win64; for win32 the marked 32-bit loader (through tests/win32/wine), with the
# binfmt entry held until the script exits. Sets WINE and WINESERVER. Exits 127, with the reason,
# when the win32 tier cannot run here. Needs tests/wine/env.sh sourced too.
e2e_wine_ready() {  # e2e_wine_ready PRESET WORK
  local reason
  if [ "$1" != win32 ]; then
    wine_env "$2"
    wine_display_ready
    wine_prefix_ready
    return 0
  fi
  reason=$(win32_missing)
  [ -n "$reason" ] || reason=$(wine_locale_missing)
  if [ -n "$reason" ]; then echo "win32: $reason" >&2; exit 127; fi
  win32_loader_ready
  wine_display_ready
  trap 'win32_binfmt_release; [ -z "${QVX_XVFB_PID:-}" ] || kill "$QVX_XVFB_PID" 2>/dev/null || true' EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  win32_binfmt_acquire
  export W32_WINE W32_USERS_FD W32_MUTEX_FD
  win32_env "$2"
  WINE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine
  WINESERVER=$W32_WINESERVER
  (win32_close_lock_fds && win32_prefix_ready) || exit 127
}
