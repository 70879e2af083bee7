# Sourced by the end-to-end scripts (after setting root, the repository):
# named checks and the closing line, the way into the rig, and the steps the
# scripts share. The programs run under $wine, which each script sets.
#
#   check "what" command...   passes when the command succeeds
#   fail "what" / pass "what"
#   finish_checks NAME [NOTE] prints the result and exits 1 when a check failed
#   e2e_options NAME... -- "$@"  each "--NAME VALUE" sets the variable NAME
#   e2e_enter_rig             the display and the Wine prefix (below)
#   e2e_leave_rig             stops the prefix e2e_enter_rig started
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

# e2e_options NAME... -- ARGS...: every option of the scripts is "--NAME
# VALUE" and sets the variable of that name; anything else ends the script
# with status 2.
e2e_options() {
  local names=() name known
  while [ $# -gt 0 ] && [ "$1" != -- ]; do names+=("$1"); shift; done
  shift
  while [ $# -gt 0 ]; do
    known=
    for name in "${names[@]}"; do [ "$1" = "--$name" ] && known=$name; done
    if [ -z "$known" ] || [ $# -lt 2 ]; then
      echo "unknown argument: $1" >&2
      exit 2
    fi
    printf -v "$known" '%s' "$2"
    shift 2
  done
}

# e2e_enter_rig <x11|null> <script> [args...]: with "x11" and no display the
# script starts again under an Xvfb of its own; without a Wine prefix the
# rig's prefix of that graphics driver is started, and own_server=1 says the
# script must stop it at the end (e2e_leave_rig, in its exit trap). ctest runs
# the scripts inside both already.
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
e2e_leave_rig() {
  [ -n "${own_server:-}" ] && nuv_wine_stop
  return 0
}

# ---- programs ---------------------------------------------------------------
# e2e_run ERRFILE PROGRAM ARGS...: the program under Wine with no input, its
# output without carriage returns, line by line (a script waits on the log
# of a program still running, such as "panelctl run"'s boxes), its standard
# error appended to ERRFILE; the program's own status.
e2e_run() {
  local e2e_errors=$1; shift
  "$wine" "$@" </dev/null 2>>"$e2e_errors" | stdbuf -oL tr -d '\r'
  return "${PIPESTATUS[0]}"
}
reg() { e2e_run /dev/null reg "$@"; }
# A Unix path as the programs take it: "Z:" and backslashes, made absolute.
winpath() {
  local path=$1
  [ "${path:0:1}" = / ] || path=$PWD/$path
  echo "Z:${path//\//\\}"
}

# ---- waiting and reading ----------------------------------------------------
# wait_for SECONDS COMMAND...: runs the command until it succeeds, ten tries
# to a second with a tenth of a second between them. The bound counts tries:
# a command that itself takes time (a Wine program, reg) waits longer than
# SECONDS, which the checks' bounds, set for a loaded machine, rely on.
wait_for() {
  local e2e_tries=$(($1 * 10)); shift
  while [ $e2e_tries -gt 0 ]; do
    "$@" && return 0
    sleep 0.1
    e2e_tries=$((e2e_tries - 1))
  done
  return 1
}
# has_line FILE LINE: the file holds that whole line.
has_line() { grep -q -x -F -- "$2" "$1" 2>/dev/null; }
# count_lines [-F] PATTERN FILE: the lines that match (-F: fixed text), 0
# without the file.
count_lines() {
  local fixed=()
  [ "$1" = -F ] && { fixed=(-F); shift; }
  local count
  count=$(grep -c "${fixed[@]}" -- "$1" "$2" 2>/dev/null)
  echo "${count:-0}"
}
# wait_lines [-F] PATTERN TIMES SECONDS FILE: until that many lines match.
wait_lines() {
  local fixed=()
  [ "$1" = -F ] && { fixed=(-F); shift; }
  wait_for "$3" e2e_lines_at_least "$2" "$4" "${fixed[@]}" "$1"
}
e2e_lines_at_least() { # <times> <file> [-F] <pattern>
  local times=$1 file=$2; shift 2
  [ "$(count_lines "$@" "$file")" -ge "$times" ]
}

# ---- the registry -------------------------------------------------------------
# The rig's audio fixture (scripts/wine-audio-fixture.sh): endpoints A and B
# carry the APO, whose values are named "{APO},INDEX".
apo='{66E88EA2-A239-4E1F-82FF-2F45359AEC94}'
guid_a='{AAAAAAAA-0000-0000-0000-000000000001}'
guid_b='{BBBBBBBB-0000-0000-0000-000000000002}'
key_a="HKLM\\Software\\Nuv Labs\\APO\\$guid_a"
key_b="HKLM\\Software\\Nuv Labs\\APO\\$guid_b"
# The endpoint's instance text, which tells a USB endpoint.
instance='{B3F8FA53-0004-438E-9003-51A46E139BFC},2'
render_props() { echo "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Render\\$1\\Properties"; }

# value_of KEY NAME: a value's data as reg query prints it ("0x.." for a
# DWORD), or nothing.
value_of() { reg query "$1" /v "$2" | awk -v n="$2" 'tolower($1) == tolower(n) { print $3 }'; }
value_is() { [ "$(value_of "$1" "$2")" = "$3" ]; } # <key> <name> <data>
apo_value_is() { value_is "$1" "$apo,$2" "$3"; }  # <key> <index> <data>
has_apo_value() { [ -n "$(value_of "$1" "$apo,$2")" ]; } # <key> <index>
wait_apo_value() { # <key> <index> <data> [seconds, default 5]
  wait_for "${4:-5}" apo_value_is "$1" "$2" "$3"
}
# save_key KEY FILE, then restore_key KEY FILE: the key as it was: put back
# from the export, or removed again when there was none (FILE is then
# empty); nothing when it could not be saved (no FILE).
# Wine's reg.exe was seen once on a loaded machine to end without writing the
# file: an export that left none is tried again, twice at most.
save_key() {
  local try
  rm -f "$2"
  if ! reg query "$1" >/dev/null 2>&1; then
    : > "$2"
    return 0
  fi
  for try in 1 2 3; do
    rm -f "$2"
    reg export "$1" "$(winpath "$2")" /y >/dev/null
    [ -s "$2" ] && return 0
  done
  rm -f "$2"
  echo "rig: reg export of $1 wrote no file" >&2
  return 1
}
restore_key() {
  [ -e "$2" ] || return 0
  reg delete "$1" /f >/dev/null 2>&1
  [ -s "$2" ] || return 0
  reg import "$(winpath "$2")" >/dev/null
}
# restore_text KEY NAME TEXT: a REG_SZ value as value_of read it: written
# again, or deleted when there was none.
restore_text() {
  if [ -n "$3" ]; then
    reg add "$1" /v "$2" /t REG_SZ /d "$3" /f >/dev/null
  else
    reg delete "$1" /v "$2" /f >/dev/null
  fi
}

# restore_dword KEY NAME DATA: a REG_DWORD value as value_of read it ("0x.."):
# written again, or deleted when there was none.
restore_dword() {
  if [ -n "$3" ]; then
    reg add "$1" /v "$2" /t REG_DWORD /d "$(($3))" /f >/dev/null
  else
    reg delete "$1" /v "$2" /f >/dev/null
  fi
}

# ---- the Sound edition's preferences file -------------------------------------
# sound_ini_file: its path once a panel wrote it, else nothing.
sound_ini_file() { find "$WINEPREFIX/drive_c/users" -path '*/Nuv Aurel Sound/Nuv Aurel Sound APO.ini' 2>/dev/null | head -n 1; }
# sound_ini_leave_out_standby COPY: the file kept in COPY, and the last
# session's STANDBY_ lines, which a start with a watchdog trusts, left out
# for this start; then sound_ini_put_back COPY (the script's exit trap): the
# file as it was, or none when there was none.
sound_ini_leave_out_standby() {
  e2e_saved_ini=$(sound_ini_file)
  [ -n "$e2e_saved_ini" ] && cp "$e2e_saved_ini" "$1" && sed -i '/^STANDBY_/d' "$e2e_saved_ini"
  return 0
}
# sound_ini_standby_stored: the file holds STANDBY_SHOW_STATE, which a running
# Sound panel writes as it goes into standby and at no other time: with the
# STANDBY_ lines left out for the start, its coming tells that the watchdog has
# seen the companion go.
sound_ini_standby_stored() { tr -d '\r' 2>/dev/null <"$(sound_ini_file)" | grep -q '^STANDBY_SHOW_STATE='; }
sound_ini_put_back() {
  if [ -n "${e2e_saved_ini:-}" ]; then
    cp "$1" "$e2e_saved_ini"
  else
    rm -f "$(sound_ini_file)"
  fi
}

# ---- edited skins and companions ----------------------------------------------
# skin_with_properties OUT.zip SOURCE.zip 'Name=value'...: a copy of the skin
# whose layouts have those global properties, set or added. Give the copy the
# source's file name, in a folder of its own: the panel reads the layout
# named as its archive.
skin_with_properties() {
  python3 - "$@" <<'EOF'
import re, sys, zipfile
target, source, *changes = sys.argv[1:]
properties = [change.split("=", 1) for change in changes]
with zipfile.ZipFile(source) as archive:
    entries = [(info, archive.read(info.filename)) for info in archive.infolist()]
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as archive:
    for info, data in entries:
        text = data.decode("utf-8") if info.filename.endswith(".xml") else ""
        if "<Application>" in text:
            head, rest = text.split("<UserInterface>", 1)
            for name, value in properties:
                pattern = r'<Property Name="%s">[^<]*</Property>' % re.escape(name)
                replacement = '<Property Name="%s">%s</Property>' % (name, value)
                if re.search(pattern, head):
                    head = re.sub(pattern, lambda m: replacement, head)
                else:
                    head = head.replace("<Application>", "<Application>" + replacement, 1)
            data = (head + "<UserInterface>" + rest).encode("utf-8")
        archive.writestr(info, data)
EOF
}
# The companion a skin's "Watchdog_N" names, running only while the script
# wants it: a copy of panelctl ($ctl) under that file name, holding a mutex.
# companion_start FILE.exe: started, and checked to run within 30 s (it
# says so in FILE.log, with Windows line ends); then companion_stop, which
# the script's exit trap calls too (a companion left running would keep the
# next panel out of standby).
companion_start() {
  local e2e_mutex="Local\\$(basename "$1" .exe)"
  cp -f "$ctl" "$1"
  "$wine" "$1" mutex "$e2e_mutex" 600 </dev/null >"${1%.exe}.log" 2>&1 &
  companion_pid=$!
  check "the companion $(basename "$1") runs" wait_for 30 grep -q -F -- "holding $e2e_mutex" "${1%.exe}.log"
}
companion_stop() {
  [ -n "${companion_pid:-}" ] && kill "$companion_pid" 2>/dev/null && wait "$companion_pid" 2>/dev/null
  companion_pid=
  return 0
}

# ---- a panel driven by panelctl -----------------------------------------------
# The first argument is the script's panelctl function of the window (pc,
# pcd): panelctl with that window's class. Their own variables are named
# e2e_*, as the script's function reads the script's $ctl and $out.
#
# start_panel <pc> LOG TIMEOUT_MS PROGRAM ARGS...: the program under
# "panelctl run" in the background ($runner), checked to make its main
# window within 60 s and to show it, placed, within 30 s more (it is made
# hidden at the screen's centre). The pointer is parked in the screen's far
# corner first: an item under it would pop up its tooltip in the shots at a
# time of its own, and drop it again. What the panel then draws is for the
# caller to wait for (settled_shot, shot_until).
start_panel() {
  local e2e_pc=$1 e2e_log=$2 e2e_timeout=$3
  shift 3
  "$e2e_pc" pointer 1279 1023 >/dev/null || echo "note: the pointer could not be parked"
  "$e2e_pc" run --timeout "$e2e_timeout" -- "$@" >"$e2e_log" &
  runner=$!
  check "main window within 60 s" "$e2e_pc" --timeout 60000 wait
  check "shown" wait_visible "$e2e_pc" 1 30
}
# end_panel <pc> LOG COMMAND...: the panelctl command that ends the panel,
# then its exit code checked and its run's log shown.
end_panel() {
  local e2e_pc=$1 e2e_log=$2
  shift 2
  "$e2e_pc" "$@" >/dev/null
  wait "$runner"
  check "the panel ended with 0" has_line "$e2e_log" "exit 0"
  echo "--- panelctl run"; cat "$e2e_log"
}
visible_is() { "$1" find | grep -q " visible $2 "; } # <pc> <0|1>
wait_visible() { wait_for "${3:-5}" visible_is "$1" "$2"; } # <pc> <0|1> [seconds]
tray_is() { [ "$("$1" tray)" = "tray icons $2" ]; } # <pc> <count>
# Wine's tray process takes an icon's removal and return in its own time.
wait_tray() { wait_for 5 tray_is "$1" "$2"; }
# collect_boxes <pc> FILE OPTIONS...: "panelctl boxes OPTIONS" until it lists
# a box, 10 s at most; every answer appended to FILE.
collect_boxes() {
  local e2e_pc=$1 e2e_file=$2 e2e_try
  shift 2
  for e2e_try in $(seq 50); do
    "$e2e_pc" boxes "$@" >>"$e2e_file"
    grep -q '^box ' "$e2e_file" && return 0
    sleep 0.2
  done
  return 1
}

# ---- shots --------------------------------------------------------------------
# item_rect SKIN ITEM: the item's rectangle in its window, "x y w h" ("x y"
# for a point), from the archive's layout (named as the archive).
item_rect() {
  python3 - "$1" "$2" <<'EOF'
import os, re, sys, zipfile
layout_name = os.path.splitext(os.path.basename(sys.argv[1]))[0] + ".xml"
layout = zipfile.ZipFile(sys.argv[1]).read(layout_name).decode("utf-8")
at = layout.index('<Item Name="%s">' % sys.argv[2])
numbers = re.findall(r"<Horizontal>(-?\d+)</Horizontal><Vertical>(-?\d+)</Vertical>", layout[at:])
print(*[n for pair in numbers[:2] for n in pair])
EOF
}
# shots_differ A.png B.png X Y W H: the shots differ inside the rectangle.
shots_differ() { python3 "$root/tests/rig/png_region.py" differ "$@"; }
# A panel draws a change at its next frame, which a loaded machine delays:
# a shot that checks a change is taken again until it shows it.
#
# shot_until <pc> SECONDS FILE COMMAND...: "<pc> shot FILE" again, a fifth
# of a second apart, until the command (which reads the shot) succeeds; once
# SECONDS have passed, one last try, whose command's output is shown. The
# shot before each try (at the first, FILE as it was) is kept as FILE's
# ".before.png" (shot_steady).
shot_until() {
  local e2e_pc=$1 e2e_end=$((SECONDS + $2)) e2e_file=$3 e2e_before
  shift 3
  e2e_before=$(shot_before "$e2e_file")
  rm -f "$e2e_before"
  while :; do
    [ -e "$e2e_file" ] && mv -f "$e2e_file" "$e2e_before"
    if [ "$SECONDS" -ge "$e2e_end" ]; then
      "$e2e_pc" shot "$e2e_file" >/dev/null && "$@"
      return
    fi
    "$e2e_pc" shot "$e2e_file" >/dev/null && "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
}
shot_before() { echo "${1%.png}.before.png"; } # <file>
# shot_steady FILE: the shot is the same as the one before it (shot_until):
# the panel has drawn what it had to and stopped changing.
shot_steady() { cmp -s "$(shot_before "$1")" "$1"; }
# settled_shot <pc> SECONDS FILE: a shot of a panel that has stopped
# changing (the same as the shot before it, or as FILE's last one), the one
# to compare later shots with; after SECONDS the last shot, with a note.
settled_shot() {
  shot_until "$1" "$2" "$3" shot_steady "$3" || echo "note: $(basename "$3") still changed after $2 s"
}
