# Sourced by the end-to-end scripts: named checks and the closing line.
#
#   check "what" command...   passes when the command succeeds
#   fail "what" / pass "what"
#   finish_checks NAME [NOTE] prints the result and exits 1 when a check failed
#   e2e_enter_rig             the display and the Wine prefix (below)
#
# ctest fails such a test on "FAIL:" in its output as well as on the status.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
check() { # <description> <command...>
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
finish_checks() { # <name> [note]
  if [ "$failures" -gt 0 ]; then
    echo "$1: $failures check(s) failed${2:+; $2}"
    exit 1
  fi
  echo "$1: all checks passed${2:+; $2}"
  exit 0
}

# e2e_enter_rig <x11|null> <script> [args...]: with "x11" and no display the
# script starts again under an Xvfb of its own; without a Wine prefix the
# rig's prefix of that graphics driver is started, and own_server=1 says the
# script must stop it at the end. ctest runs the scripts inside both already.
e2e_enter_rig() {
  local graphics=$1 script=$2
  shift 2
  if [ "$graphics" = x11 ] && [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$script" "$@"
  fi
  if [ -z "${WINEPREFIX:-}" ]; then
    source "$root/scripts/wine-env.sh"
    nuv_wine_prefix "prefix-$graphics" "$graphics"
    nuv_wine_start || exit 1
    own_server=1
  fi
}
