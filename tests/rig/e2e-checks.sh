# Sourced by the end-to-end scripts: named checks and the closing line.
#
#   check "what" command...   passes when the command succeeds
#   fail "what" / pass "what"
#   finish_checks NAME [NOTE] prints the result and exits 1 when a check failed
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
