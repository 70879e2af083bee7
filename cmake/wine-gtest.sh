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
# A case fails, rather than running into CTest's time-out, when its program
# has not ended some seconds after GoogleTest's summary line, or when, once
# it ended, something it started still holds its output: a Wine process
# inherits the Unix stderr of the one that started it whatever its Windows
# handles say, so CTest would wait for that process's end. The program is
# ended; what holds its output is named.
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

# The program's own end: the bounded stop of a worker thread (5 s) at exit,
# with room for a loaded machine. Its output: what it started has had its
# end asked for before the program's last test ended.
exit_grace=10
release_grace=5

# The processes that hold the pipe named by its link text ("pipe:[inode]"),
# but tee and the wineserver, which keeps the descriptors its clients gave
# it for as long as one of them holds a handle of it.
pipe_holders() {
  local pattern=${1//[/\\[} tee_pid=$2 fd pid
  pattern=${pattern//]/\\]}
  find /proc/[0-9]*/fd -maxdepth 1 -lname "$pattern" 2>/dev/null | while read -r fd; do
    pid=${fd#/proc/}
    pid=${pid%%/*}
    [ "$pid" = "$tee_pid" ] || [ "$pid" = "$$" ] || echo "$pid"
  done | sort -u | while read -r pid; do
    case $(readlink "/proc/$pid/exe" 2>/dev/null) in
      */wineserver*) ;;
      *) echo "$pid" ;;
    esac
  done
}

# Waits up to $2 seconds for process $1 to end; false when it still runs.
wait_for_end() {
  local pid=$1 ticks=$(($2 * 5))
  while kill -0 "$pid" 2>/dev/null; do
    [ "$ticks" -gt 0 ] || return 1
    ticks=$((ticks - 1))
    sleep 0.2
  done
}

if [ "$listing" = 0 ]; then
  # A GoogleTest program run with a filter prints its "Note: Google Test
  # filter" line before anything else, so a failure with no output at all is
  # a start of Wine that never reached the program: it is tried once more.
  run_once() {
    : >"$out"
    local to_tee tee_pid wine_pid pipe
    exec {to_tee}> >(exec tee "$out")
    tee_pid=$!
    "$wine" "$@" >&"$to_tee" 2>&1 {to_tee}>&- &
    wine_pid=$!
    pipe=$(readlink "/proc/$$/fd/$to_tee")
    exec {to_tee}>&-
    # The summary line comes after the last test's result.
    while kill -0 "$wine_pid" 2>/dev/null; do
      if grep -q '^\[==========\] .* ran\.' "$out"; then
        if ! wait_for_end "$wine_pid" "$exit_grace"; then
          kill -KILL "$wine_pid" 2>/dev/null
          late="the program had not ended $exit_grace s after its last test, and was ended"
        fi
        break
      fi
      sleep 0.2
    done
    wait "$wine_pid"
    rc=$?
    if ! wait_for_end "$tee_pid" "$release_grace"; then
      # Only tee is ended, which lets CTest go on: the holders are processes
      # of the prefix, which its owner stops.
      local holder
      late="${late:+$late; }$release_grace s after the program ended, what it started still held its output:"
      for holder in $(pipe_holders "$pipe" "$tee_pid"); do
        late="$late"$'\n'"  $holder $(tr '\0' ' ' <"/proc/$holder/cmdline" 2>/dev/null | sed 's/ *$//')"
      done
      kill -KILL "$tee_pid" 2>/dev/null
    fi
  }
  late=""
  run_once "$@"
  if [ "$rc" != 0 ] && ! grep -q '[^[:space:]]' "$out"; then
    echo "wine-gtest: $1 ended with status $rc before it printed anything; started once more"
    sleep 2
    run_once "$@"
  fi
  if [ -n "$late" ]; then
    echo "wine-gtest: $late"
    [ "$rc" != 0 ] || rc=1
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
