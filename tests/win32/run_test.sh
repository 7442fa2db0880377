#!/usr/bin/env bash
# Checks the i686 runner itself: every win32 test result depends on it passing exit codes through,
# on Wine starting child processes under qemu, and on the binfmt entry being set up and taken
# down around each run. Runs Wine's own cmd, so it needs no program of ours.
#   tests/win32/run_test.sh BUILD_DIR
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/env.sh"
export QVX_BUILD_DIR=${1:?usage: run_test.sh BUILD_DIR}
run=$here/run
failures=0

check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

# Runs FUNCTION only while no other run uses the binfmt entry (another build tree may be testing
# at the same time); says so when it cannot.
alone() {
  mkdir -p "$W32_LOCK_DIR"
  (
    flock -x 8
    if flock -xn 9; then "$@"; else echo "skipped while another run uses the entry: $*"; fi
  ) 8>"$W32_LOCK_DIR/mutex" 9>"$W32_LOCK_DIR/users"
}

entry=$W32_BINFMT_DIR/$W32_BINFMT_NAME

# A run killed outright leaves its entry behind; a stale one that names an interpreter which
# cannot run the loader must be replaced, not reused.
plant_stale_entry() {
  win32_binfmt_mounted
  [ -e "$entry" ] && echo -1 > "$entry"
  local magic mask
  magic=$(win32_magic | sed 's/../\\x&/g')
  mask=$(printf '\\xff%.0s' $(seq 20))
  printf '%s' ":$W32_BINFMT_NAME:M:0:$magic:$mask:/bin/false:POF" > "$W32_BINFMT_DIR/register"
}
win32_loader_ready
alone plant_stale_entry

out=$("$run" cmd /c echo one "two three" 2>/dev/null | tr -d '\r')
check "output and arguments pass through (after a stale entry)" 'one "two three"' "$out"

# Wine starts a child by executing the marked loader again, which only the entry makes work; the
# child's exit code becomes the program's, and the program's must be the runner's.
"$run" cmd /c "cmd /c exit 5" >/dev/null 2>&1
check "a child process runs, its exit code is the program's and the runner's" 5 $?

entry_after_run() {
  if [ -e "$entry" ]; then echo present; else echo absent; fi > "$QVX_BUILD_DIR/entry-after-run"
}
alone entry_after_run
[ -f "$QVX_BUILD_DIR/entry-after-run" ] &&
  check "the entry is removed when the last run ends" absent "$(cat "$QVX_BUILD_DIR/entry-after-run")"
rm -f "$QVX_BUILD_DIR/entry-after-run"

err=$(QVX_DEPS_DIR=$QVX_BUILD_DIR/no-deps "$run" cmd /c exit 0 2>&1 >/dev/null)
rc=$?
check "without qemu the runner fails with 127" 127 $rc
case $err in
  *"no qemu-i386"*) echo "ok: and says why" ;;
  *) echo "FAILED: no reason given: $err"; failures=$((failures + 1)) ;;
esac

[ $failures = 0 ]
