#!/usr/bin/env bash
# CTest's runner for the GoogleTest programs: wine64 PROGRAM ARGS...
#
# A test case passes on GoogleTest's own result line (the pass expression of
# nuv_add_gtest), and CTest then ignores the exit status: a status other than
# 0 is printed here, where the fail expression sees it.
#
# A case whose Wine fails before the program prints anything is started once
# more (see below).
#
# A listing (--gtest_list_tests, CTest's discovery) that comes back empty or
# with an error is tried once more, after what Wine said is printed: the
# discovery of a whole program must not fail on one slow start.
wine=${NUV_WINE64:-/usr/lib/wine/wine64}
[ -x "$wine" ] || wine=$(command -v wine64)

listing=0
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && listing=1
done

out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

if [ "$listing" = 0 ]; then
  # A GoogleTest program run with a filter prints its "Note: Google Test
  # filter" line before anything else, so a failure with no output at all is
  # a start of Wine that never reached the program: it is tried once more.
  run_once() {
    "$wine" "$@" 2>&1 | tee "$out"
    rc=${PIPESTATUS[0]}
  }
  run_once "$@"
  if [ "$rc" != 0 ] && ! grep -q '[^[:space:]]' "$out"; then
    echo "wine-gtest: $1 ended with status $rc before it printed anything; started once more"
    sleep 2
    run_once "$@"
  fi
  [ "$rc" = 0 ] || echo "wine-gtest: exit status $rc"
  exit "$rc"
fi

list_once() {
  "$wine" "$@" >"$out" 2>"$err"
  rc=$?
  [ "$rc" = 0 ] && grep -q '[^[:space:]]' "$out"
}
if ! list_once "$@"; then
  {
    echo "wine-gtest: the listing of $1 came back empty or failed (status $rc); Wine said:"
    sed 's/^/  /' "$err" "$out"
  } >&2
  sleep 2
  # The second try with Wine's error channel on, so a second failure says why.
  if ! WINEDEBUG=err+all,fixme-all list_once "$@"; then
    {
      echo "wine-gtest: the second listing failed too (status $rc); Wine said:"
      sed 's/^/  /' "$err" "$out"
    } >&2
  fi
fi
cat "$out"
exit "$rc"
