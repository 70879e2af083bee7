#!/usr/bin/env bash
# End to end: the installer's windowless starts of NuvPanel.exe on the rig's
# real HKLM, run by panelctl.exe: provisioning ("p=") twice, the skin-string
# dump ("x="), apply-and-exit ("r="), the codec option with the Sound, Voice
# and Zyra HD skins; the installer's starts beside a settings file of the
# user's and while the app mutex is held, and the codec option with a
# disabled panel; each installer start over a user's profile laid with links
# (nothing made or changed there, nothing behind the links), and the codec
# option while the agent's name is held. Run by ctest inside the rig's headless
# prefix, whose endpoints A and B carry the APO, or by hand:
#
#   bash shell/tests/windowless_e2e.sh [--panel EXE] [--ctl EXE] [--skins DIR] [--out DIR] [--wine WINE64]
#
# Without a prefix it starts the rig's headless one. "HKLM\Software\Nuv Labs"
# is exported first and put back at the end, whatever happened.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=$root/build/x86_64
panel=$tree/bin/NuvPanel.exe
ctl=$tree/tools/panelctl.exe
skins=$root/build/skins
out=$tree/tests/windowless-e2e
wine=/usr/lib/wine/wine64
source "$root/tests/rig/e2e-checks.sh"
e2e_options panel ctl skins out wine -- "$@"
e2e_enter_rig null "${BASH_SOURCE[0]}"

skin=$(winpath "$(dirname "$panel")/AurelSound.zip")
voice=$(winpath "$skins/AurelVoice.zip")
zyra=$(winpath "$skins/ZyraHD.zip")
labs='HKLM\Software\Nuv Labs'
apo_root="$labs\\APO"
base="$apo_root\\Nuv Aurel Sound"
a=$key_a
b=$key_b
folders=("RDHP and Spheron" PeakRa "Ambivo HD" "Zyra HD" "VXL Plus" LevelWise PEQ51 HPF HL RC3D)
# The program under panelctl; its "exit N" line goes to the log named.
run_panel() { # <log> <arguments...>
  local log=$1; shift
  e2e_run "$out/panelctl.stderr" "$ctl" --timeout 120000 run -- "$panel" "$@" >"$log"
}
# The subkey names of a key, one a line.
subkeys() { reg query "$1" | sed -n "s/^HKEY_LOCAL_MACHINE.*\\\\//p" | grep -v -x -F "$(basename "${1//\\//}")"; }
has_no_value() { [ -z "$(value_of "$1" "$2")" ]; }
# A key's values, sorted, without the key lines: for comparing folders.
values_of() { reg query "$1" | grep -E '^ +[^ ]' | sort; }
# Every line feed of the file ends a CR LF, and the file ends with one.
crlf_only() {
  [ "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" = 0a ] &&
    [ "$(tr -cd '\n' <"$1" | wc -c)" = "$(LC_ALL=C grep -c $'\r$' "$1")" ]
}

mkdir -p "$out"
: > "$out/panelctl.stderr"
saved=$out/saved.reg
save_key "$labs" "$saved"
cleanup() {
  declare -F put_back_users_folder >/dev/null && put_back_users_folder
  restore_key "$labs" "$saved"
  e2e_leave_rig
}
trap cleanup EXIT
check "the prefix's tree is saved" test -s "$saved"

# A machine the installer has just filled: templates, records, no endpoint key.
reg delete "$labs" /f >/dev/null
reg import "$(winpath "$root/scripts/wine-install-seed.reg")" >/dev/null
long=$(head -c 3000 /dev/zero | tr '\0' 'a')
"$wine" reg add "$apo_root\\Zyra HD" /v 0Long /t REG_SZ /d "$long" /f </dev/null >/dev/null 2>&1
check "the seed is in place" value_is "$apo_root\\HL" Marker 0x7

echo "== 0. the rig's installer step ends before the tree changes when it cannot save it"
# Unix makes a folder of this name; Windows takes no "*" in a path,
# so reg export fails where the shell could still write.
unsaved=$out/no*save/saved.reg
rm -rf "$out/no*save"
mkdir -p "$out/no*save"
root=$root bash "$root/scripts/wine-install.sh" provision "$unsaved" >"$out/install.log" 2>&1
status=$?
check "wine-install.sh stops with a failure" test "$status" -ne 0
check "it says the tree could not be saved" grep -q "could not be saved" "$out/install.log"
check "no SAVED is left for a restore to read" test ! -e "$unsaved"
check "the tree is as it was (the long value beside the seed's)" test "$(value_of "$apo_root\\Zyra HD" 0Long)" = "$long"

echo "== 1. p=Internal_Music_Default with x=: the trees, the root, the records, the dump"
dump=$out/dump.txt
rm -f "$dump"
run_panel "$out/first.log" "/f=$skin" /p=Internal_Music_Default "/x=$(winpath "$dump")"
check "the first run ends with -1" has_line "$out/first.log" "exit -1"
# The root's rights as a provisioning run leaves them, for the later steps.
root_dacl=$(e2e_run /dev/null "$tree/apo/tools/apofixture.exe" dacl "${apo_root#HKLM\\}")
presets=$(subkeys "$base")
echo "$presets" | sed 's/^/   tree: /'
check "the Internal_Music_Default tree is there" grep -q -x Internal_Music_Default <<<"$presets"
check "every tree is a _Default preset" bash -c '! grep -v -- "_Default$" <<<"$1" | grep -q .' _ "$presets"
while read -r preset; do
  [ -n "$preset" ] || continue
  check "$preset has the ten folders" test "$(subkeys "$base\\$preset" | wc -l)" = 10
done <<<"$presets"
for folder in "${folders[@]}"; do
  check "its $folder folder has the template" value_is "$base\\Internal_Music_Default\\$folder" Marker 0x7
done
check "the 3000-byte template is copied too" test "$(value_of "$base\\Internal_Music_Default\\Zyra HD" 0Long)" = "$long"
check "root: speaker Internal (,9 = 0x1)" value_is "$apo_root" "$apo,9" 0x1
check "root: content Music (,2 = 0x1)" value_is "$apo_root" "$apo,2" 0x1
check "root: technology Zyra HD (,1 = 0x1)" value_is "$apo_root" "$apo,1" 0x1
check "record ,0 copied" value_is "$apo_root" '{57575026-BA8B-4e5d-A621-8C4BE1AAA21D},0' 0x1
check "record ,1 of the wrong type skipped" has_no_value "$apo_root" '{57575026-BA8B-4e5d-A621-8C4BE1AAA21D},1'
check "record ,2 copied" value_is "$apo_root" '{57575026-BA8B-4e5d-A621-8C4BE1AAA21D},2' 0x3
check "Voice gets Sound's VENDOR_MODEL" value_is "$apo_root\\Nuv Aurel Voice" VENDOR_MODEL QB-14
check "Voice ends with its own ControlPanelArg" value_is "$apo_root\\Nuv Aurel Voice" ControlPanelArg /f=AurelVoice.zip
# The preset's Zyra HD values reach both endpoints through the temporary back end.
for endpoint in "$a" "$b"; do
  check "${endpoint##*\\}: its Zyra HD folder holds the preset's values" \
    bash -c 'diff <(printf "%s\n" "$1") <(printf "%s\n" "$2") >/dev/null' _ \
    "$(values_of "$base\\Internal_Music_Default\\Zyra HD")" "$(values_of "$endpoint\\Zyra HD")"
done

check "the dump starts with one byte-order mark" test "$(head -c 3 "$dump" | od -An -tx1 | tr -d ' ')" = efbbbf
check "no second byte-order mark" test "$(LC_ALL=C grep -c $'\xEF\xBB\xBF' "$dump")" = 1
check "every line ends CR LF" crlf_only "$dump"
title_line=$(LC_ALL=C grep -n -m1 $'^Application Title\tAurel Sound\r$' "$dump" | cut -d: -f1)
check "\"Application Title<TAB>Aurel Sound\" follows the layout's lines" test "${title_line:-0}" -gt 1
echo "   dump: $(wc -l <"$dump") lines; $(head -c 48 "$dump" | od -An -c | head -2 | tr -s ' ' | tr '\n' ' ')"

echo "== 2. a value changed by hand, then p= again: the same tree"
reg add "$base\\Internal_Music_Default\\HL" /v Marker /t REG_DWORD /d 99 /f >/dev/null
save_key "$labs" "$out/one.reg"
run_panel "$out/second.log" "/f=$skin" /p=Internal_Music_Default
check "the second run ends with -1" has_line "$out/second.log" "exit -1"
save_key "$labs" "$out/two.reg"
check "the export after the second run equals the one before it" cmp -s "$out/one.reg" "$out/two.reg"
check "the changed value is kept" value_is "$base\\Internal_Music_Default\\HL" Marker 0x63

echo "== 3. r={BBBBBBBB-...} with A the default output: B gets the panel's settings again, A nothing"
zyra_b=$(values_of "$b\\Zyra HD")
# A value the preset sets: its tree holds it, the seed's templates do not.
first_b=$(values_of "$base\\Internal_Music_Default\\Zyra HD" |
  awk '$2 == "REG_DWORD" && $1 != "Marker" { print $1; exit }')
if [ -n "$first_b" ]; then
  reg add "$b\\Zyra HD" /v "$first_b" /t REG_DWORD /d 12345 /f >/dev/null
  reg add "$a\\Zyra HD" /v "$first_b" /t REG_DWORD /d 12345 /f >/dev/null
fi
save_key "$a" "$out/a-before.reg"
run_panel "$out/apply.log" "/f=$skin" "/r={BBBBBBBB-0000-0000-0000-000000000002}"
check "apply-and-exit ends with -1" has_line "$out/apply.log" "exit -1"
check "B's changed value ($first_b) was there to put back" test -n "$first_b"
check "B's Zyra HD folder holds the preset's values again" test "$(values_of "$b\\Zyra HD")" = "$zyra_b"
save_key "$a" "$out/a-after.reg"
check "A's subtree is byte-identical" cmp -s "$out/a-before.reg" "$out/a-after.reg"

echo "== 4. the codec option on A and B, two seedings; the Voice skin only enforces its technology"
seed_endpoint() { # <key> <speaker> <content>
  reg add "$1" /v "$apo,9" /t REG_DWORD /d "$2" /f >/dev/null
  reg add "$1" /v "$apo,2" /t REG_DWORD /d "$3" /f >/dev/null
}
# Speaker 1 Internal, 2 Headphone, 3 External Stereo; content 1 Music, 4 Game.
seed_endpoint "$a" 2 1
seed_endpoint "$b" 3 4
run_panel "$out/codec1.log" "/f=$skin" /codec_option=quillbook_U_series
check "the codec option ends with -1" has_line "$out/codec1.log" "exit -1"
check "A (Headphone, Music): content Game (,2 = 0x4)" value_is "$a" "$apo,2" 0x4
check "A: processing off (,0 = 0x0)" value_is "$a" "$apo,0" 0x0
check "B (External Stereo, Game): processing off (,0 = 0x0)" value_is "$b" "$apo,0" 0x0
seed_endpoint "$a" 3 1
seed_endpoint "$b" 1 4
run_panel "$out/codec2.log" "/f=$skin" /codec_option=quillbook_U_series
check "the codec option ends with -1 again" has_line "$out/codec2.log" "exit -1"
check "A (External Stereo, Music): processing on (,0 = 0x1)" value_is "$a" "$apo,0" 0x1
check "B (Internal, Game): processing on (,0 = 0x1)" value_is "$b" "$apo,0" 0x1
seed_endpoint "$a" 2 1
save_key "$labs" "$out/codec-before.reg"
run_panel "$out/codec3.log" "/f=$voice" /codec_option=quillbook_U_series
check "the Voice skin's codec option ends with -1" has_line "$out/codec3.log" "exit -1"
save_key "$labs" "$out/codec-after.reg"
# The Voice panel takes no part in the codec option; its start only puts the
# current endpoint on the edition's technology (,1 = AURVOICE) when another
# one is set there.
but_technology() { iconv -f UTF-16LE -t UTF-8 "$1" | grep -v -F "\"$apo,1\"="; }
check "and changes nothing else" cmp -s <(but_technology "$out/codec-before.reg") <(but_technology "$out/codec-after.reg")
check "A is on the Voice technology (,1 = 0xf)" value_is "$a" "$apo,1" 0xf

echo "== 5. the codec option with the Zyra HD skin, whose panel is a Sound panel"
seed_endpoint "$a" 2 1
seed_endpoint "$b" 3 1
reg add "$a" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
reg add "$b" /v "$apo,0" /t REG_DWORD /d 0 /f >/dev/null
run_panel "$out/codec4.log" "/f=$zyra" /codec_option=quillbook_U_series
check "the Zyra HD skin's codec option ends with -1" has_line "$out/codec4.log" "exit -1"
check "A (Headphone, Music): content Game (,2 = 0x4)" value_is "$a" "$apo,2" 0x4
check "A: processing off (,0 = 0x0)" value_is "$a" "$apo,0" 0x0
check "B (External Stereo, Music): processing on (,0 = 0x1)" value_is "$b" "$apo,0" 0x1

echo "== 6. the installer's starts take the skin's settings from its archive, not from the user's folder"
# The folder the panel's own start copies the settings into, and what is
# there now (put back at the end of the step).
reseed() {
  reg delete "$labs" /f >/dev/null
  reg import "$(winpath "$root/scripts/wine-install-seed.reg")" >/dev/null
}
appdata=$(e2e_run /dev/null cmd /c 'echo %LOCALAPPDATA%')
users_copy_win="$appdata\\Nuv Labs\\Nuv Aurel Sound\\AurelSound_Settings.xml"
users_copy=$("$wine" winepath -u "$users_copy_win" </dev/null 2>/dev/null | tr -d '\r')
check "the user's folder is known ($users_copy_win)" test -n "$appdata" -a -n "$users_copy"
mkdir -p "$(dirname "$users_copy")"
rm -f "$out/users-copy.saved"
[ -f "$users_copy" ] && cp "$users_copy" "$out/users-copy.saved"
rm -f "$users_copy"
reseed
run_panel "$out/archive.log" "/f=$skin" /p=Internal_Music_Default
check "the install without a file of the user's ends with -1" has_line "$out/archive.log" "exit -1"
check "it writes no settings file into the user's folder" test ! -e "$users_copy"
save_key "$labs" "$out/from-archive.reg"
# The user's own settings file: the archive's, with Internal_Music_Default's
# bass level 40 and 3D centre level 50 made 77 and 91.
python3 - "$(dirname "$panel")/AurelSound.zip" "$users_copy" <<'EOF'
import sys, zipfile
source, target = sys.argv[1:]
text = zipfile.ZipFile(source).read("AurelSound_Settings.xml").decode("utf-8")
preset = text.index("<name>Internal_Music_Default</name>")
for name, old, new in (("ZYRAHD-Basquo Level", 40, 77), ("ZYRAHD-Nuv 3D Center Level", 50, 91)):
    was = '<control name="%s">%d<' % (name, old)
    at = text.index(was, preset)
    text = text[:at] + '<control name="%s">%d<' % (name, new) + text[at + len(was):]
with open(target, "w", encoding="utf-8", newline="") as out:
    out.write(text)
EOF
cp "$users_copy" "$out/users-copy.crafted"
# Held open by a program of the user's for 20 s (its standard error
# appended to the file, where it writes nothing), so that no copy can
# replace it.
printf '@"%s" mutex Local\\NuvSettingsHolder 20 2>>"%s"\r\n' "$(winpath "$ctl")" "$users_copy_win" >"$out/hold.cmd"
"$wine" cmd /c "$(winpath "$out/hold.cmd")" </dev/null >"$out/hold.log" 2>/dev/null &
settings_holder=$!
check "a program of the user's holds the file open" wait_for 30 grep -q -F 'holding Local\NuvSettingsHolder' "$out/hold.log"
reseed
run_panel "$out/held.log" "/f=$skin" /p=Internal_Music_Default
check "the install with the user's file held ends with -1" has_line "$out/held.log" "exit -1"
save_key "$labs" "$out/with-users-file.reg"
check "it leaves the tree the archive alone leaves (trees, root, endpoints)" \
  cmp -s "$out/from-archive.reg" "$out/with-users-file.reg"
wait "$settings_holder"
run_panel "$out/repair.log" "/f=$skin" /p=Internal_Music_Default
check "a repair ends with -1" has_line "$out/repair.log" "exit -1"
run_panel "$out/codec-users-file.log" "/f=$skin" /codec_option=quillbook_U_series
check "the codec option ends with -1" has_line "$out/codec-users-file.log" "exit -1"
check "the user's file is as the user left it" cmp -s "$out/users-copy.crafted" "$users_copy"
rm -f "$users_copy"
[ -f "$out/users-copy.saved" ] && cp "$out/users-copy.saved" "$users_copy"
for log in archive held repair codec-users-file; do echo "--- panelctl run ($log)"; cat "$out/$log.log"; done

echo "== 7. the installer's starts run while a panel, or any program of the session, holds the app mutex"
reseed
"$wine" "$ctl" mutex 'Local\NuvAurelAppMutex' 30 </dev/null >"$out/app-mutex.log" 2>&1 &
app_mutex_holder=$!
check "the app mutex is held" wait_for 30 grep -q -F 'holding Local\NuvAurelAppMutex' "$out/app-mutex.log"
run_panel "$out/held-mutex-provision.log" "/f=$skin" /p=Internal_Music_Default
check "p= ends with -1" has_line "$out/held-mutex-provision.log" "exit -1"
check "the Internal_Music_Default tree has its ten folders" test "$(subkeys "$base\\Internal_Music_Default" | wc -l)" = 10
check "root: speaker Internal (,9 = 0x1)" value_is "$apo_root" "$apo,9" 0x1
preset_zyra=$(values_of "$base\\Internal_Music_Default\\Zyra HD")
check "the tree's Zyra HD folder holds the preset's values" test -n "$preset_zyra"
for endpoint in "$a" "$b"; do
  check "${endpoint##*\\}: its Zyra HD folder holds them too" test "$(values_of "$endpoint\\Zyra HD")" = "$preset_zyra"
done
seed_endpoint "$a" 2 1
run_panel "$out/held-mutex-codec.log" "/f=$skin" /codec_option=quillbook_U_series
check "the codec option ends with -1" has_line "$out/held-mutex-codec.log" "exit -1"
check "A (Headphone, Music): content Game (,2 = 0x4)" value_is "$a" "$apo,2" 0x4
check "A: processing off (,0 = 0x0)" value_is "$a" "$apo,0" 0x0
wait "$app_mutex_holder"
for log in held-mutex-provision held-mutex-codec; do echo "--- panelctl run ($log)"; cat "$out/$log.log"; done

echo "== 8. the codec option with a skin that disables its panel still writes the endpoints"
mkdir -p "$out/disabled"
skin_with_properties "$out/disabled/AurelSound.zip" "$(dirname "$panel")/AurelSound.zip" DisablePanel=true
seed_endpoint "$a" 2 1
reg add "$a" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
run_panel "$out/disabled-codec.log" "/f=$(winpath "$out/disabled/AurelSound.zip")" /codec_option=quillbook_U_series
check "it ends with -1" has_line "$out/disabled-codec.log" "exit -1"
check "A (Headphone, Music): content Game (,2 = 0x4)" value_is "$a" "$apo,2" 0x4
check "A: processing off (,0 = 0x0)" value_is "$a" "$apo,0" 0x0
echo "--- panelctl run (disabled-codec)"; cat "$out/disabled-codec.log"

echo "== 9. a link's value set by a user on the root, then on A's Ambivo HD: p= writes everything, keeps the keys"
fixture=$tree/apo/tools/apofixture.exe
fixture_run() { e2e_run /dev/null "$fixture" "$@"; }
fresh_install() {
  reg delete "$labs" /f >/dev/null
  reg import "$(winpath "$root/scripts/wine-install-seed.reg")" >/dev/null
}
# A REG_LINK "SymbolicLinkValue" set on a key through a .reg file: the text as UTF-16LE bytes.
set_link_value() { # <key below HKLM>
  local bytes
  bytes=$(printf '%s' '\REGISTRY\MACHINE\Software\Nuv Tests\Elsewhere' | iconv -f UTF-8 -t UTF-16LE |
    od -An -v -tx1 | tr -s ' \n' ',,' | sed 's/^,//; s/,$//')
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\%s]\r\n"SymbolicLinkValue"=hex(6):%s\r\n' \
    "$1" "$bytes" >"$out/link-value.reg"
  reg import "$(winpath "$out/link-value.reg")" >/dev/null
}
a_path=${a#HKLM\\}
fresh_install
set_link_value "${apo_root#HKLM\\}"
check "the root holds the value" test -n "$(value_of "$apo_root" SymbolicLinkValue)"
run_panel "$out/linkvalue.log" "/f=$skin" /p=Internal_Music_Default
check "p= over the root's value ends with -1" has_line "$out/linkvalue.log" "exit -1"
check "the Internal_Music_Default tree is written" test "$(subkeys "$base\\Internal_Music_Default" | wc -l)" = 10
check "root: technology Zyra HD (,1 = 0x1)" value_is "$apo_root" "$apo,1" 0x1
check "record ,0 copied" value_is "$apo_root" '{57575026-BA8B-4e5d-A621-8C4BE1AAA21D},0' 0x1
check "A is stamped" test -n "$(value_of "$a" NuvEndpointIsInitialized)"
check "A has its technology folders" test "$(subkeys "$a" | wc -l)" -ge 14
check "the root is a key, not replaced" test "$(fixture_run kind "${apo_root#HKLM\\}")" = key
fresh_install
reg add "$a\\Ambivo HD" /v OtherUsersSetting /t REG_DWORD /d 7 /f >/dev/null
set_link_value "$a_path\\Ambivo HD"
check "A's Ambivo HD holds the value beside another user's setting" \
  test -n "$(value_of "$a\\Ambivo HD" SymbolicLinkValue)"
run_panel "$out/linkvalue2.log" "/f=$skin" /p=Internal_Music_Default
check "p= over Ambivo HD's value ends with -1" has_line "$out/linkvalue2.log" "exit -1"
check "A's Ambivo HD keeps the other user's setting" value_is "$a\\Ambivo HD" OtherUsersSetting 0x7
check "A's Ambivo HD is a key" test "$(fixture_run kind "$a_path\\Ambivo HD")" = key

echo "== 10. A made volatile before p=: the start puts a lasting key with all its folders in its place"
fresh_install
check "A is made volatile" fixture_run plant volatile "$a_path"
reg add "$a" /v OtherUsersSetting /t REG_DWORD /d 7 /f >/dev/null
# A control value the panel writes there, which no template holds.
reg add "$a" /v "$apo,20" /t REG_DWORD /d 7 /f >/dev/null
check "apofixture sees it volatile" test "$(fixture_run kind "$a_path")" = volatile
run_panel "$out/volatile.log" "/f=$skin" /p=Internal_Music_Default
check "p= over it ends with -1" has_line "$out/volatile.log" "exit -1"
check "A is lasting now" test "$(fixture_run kind "$a_path")" = key
check "A has its fourteen technology folders" test "$(subkeys "$a" | wc -l)" -ge 14
check "A is stamped" test -n "$(value_of "$a" NuvEndpointIsInitialized)"
check "A keeps the control value written while it was volatile" value_is "$a" "$apo,20" 0x7
check "and none of the other values its maker laid" has_no_value "$a" OtherUsersSetting

echo "== 11. a link at the root's path (an old install): apoprobe init and p= give its target no rights and no key"
elsewhere='Software\Nuv Tests\Old root'
elsewhere_guid="$elsewhere\\{0E1D2C3B-4A59-6877-8695-A4B3C2D1E0F0}"
fresh_install
reg delete "HKLM\\$elsewhere" /f >/dev/null 2>&1
reg add "HKLM\\$elsewhere_guid" /v Kept /t REG_DWORD /d 1 /f >/dev/null
target_dacl=$(fixture_run dacl "$elsewhere")
guid_dacl=$(fixture_run dacl "$elsewhere_guid")
reg delete "$apo_root" /f >/dev/null
check "the root's path is made a link to the old root" fixture_run plant link "${apo_root#HKLM\\}" "$elsewhere"
e2e_run "$out/apoprobe.log" "$tree/apo/tools/apoprobe.exe" init >"$out/apoprobe.out"
check "the old root's rights are as they were" test "$(fixture_run dacl "$elsewhere")" = "$target_dacl"
check "its endpoint-like subkey gave users no write" test "$(fixture_run dacl "$elsewhere_guid")" = "$guid_dacl"
check "no endpoint key was made in the old root" bash -c '! grep -q -i -e "$1" -e "$2" <<<"$3"' _ \
  "${a##*\\}" "${b##*\\}" "$(subkeys "HKLM\\$elsewhere")"
check "the elevated start put a real root in the link's place" test "$(fixture_run kind "${apo_root#HKLM\\}")" = key
check "whose endpoint keys are there" test -n "$(value_of "$a" NuvEndpointIsInitialized)"
fixture_run unlink "${apo_root#HKLM\\}"
reg delete "$apo_root" /f >/dev/null 2>&1
check "the root's path is made a link again" fixture_run plant link "${apo_root#HKLM\\}" "$elsewhere"
run_panel "$out/rootlink.log" "/f=$skin" /p=Internal_Music_Default
check "p= over the link ends with -1" has_line "$out/rootlink.log" "exit -1"
check "the old root's rights are still as they were" test "$(fixture_run dacl "$elsewhere")" = "$target_dacl"
check "no preset tree went into the old root" \
  bash -c '! grep -q -x "Nuv Aurel Sound" <<<"$1"' _ "$(subkeys "HKLM\\$elsewhere")"
check "the preset tree is in the real root" test "$(subkeys "$base\\Internal_Music_Default" | wc -l)" = 10
fixture_run unlink "${apo_root#HKLM\\}"
reg delete "HKLM\\$elsewhere" /f >/dev/null 2>&1

echo "== 12. a user's volatile Devices key naming a file of the user's for the ROOT device: p= makes the key anew, without it"
fresh_install
devices="$apo_root\\Devices"
reg delete "$devices" /f >/dev/null 2>&1
# The archive's settings with Internal_Music_Default's bass level 40 and 3D
# centre level 50 made 77 and 91 (step 6's file), as device presets of the user's.
cp "$out/users-copy.crafted" "$out/users-device-presets.xml"
check "Devices is made volatile" fixture_run plant volatile "${devices#HKLM\\}"
reg add "$devices" /v ROOT /t REG_SZ /d "$(winpath "$out/users-device-presets.xml")" /f >/dev/null
check "it names the user's file for ROOT" test -n "$(value_of "$devices" ROOT)"
run_panel "$out/devices.log" "/f=$skin" /p=Internal_Music_Default
check "p= over it ends with -1" has_line "$out/devices.log" "exit -1"
check "Devices is lasting now" test "$(fixture_run kind "${devices#HKLM\\}")" = key
check "and holds no ROOT value" has_no_value "$devices" ROOT
preset_zyra=$(values_of "$base\\Internal_Music_Default\\Zyra HD")
check "the preset tree's Zyra HD folder has its values" test -n "$preset_zyra"
check "A's Zyra HD folder holds the preset's values, none of the user's file" \
  test "$(values_of "$a\\Zyra HD")" = "$preset_zyra"

echo "== 13. A made volatile with a child whose name holds a NUL: p= removes the child and puts a lasting A in place"
fresh_install
check "A is made volatile" fixture_run plant volatile "$a_path"
check "with a volatile child named Zyra HD, a NUL and x" fixture_run plant nulchild "$a_path" "Zyra HD"
check "apofixture sees the child" test "$(fixture_run nulchildren "$a_path")" = 1
run_panel "$out/nulchild.log" "/f=$skin" /p=Internal_Music_Default
check "p= over it ends with -1" has_line "$out/nulchild.log" "exit -1"
check "A is lasting now" test "$(fixture_run kind "$a_path")" = key
check "the child is gone" test "$(fixture_run nulchildren "$a_path")" = 0
check "A has its fourteen technology folders" test "$(subkeys "$a" | wc -l)" -ge 14
check "A is stamped" test -n "$(value_of "$a" NuvEndpointIsInitialized)"

echo "== 13b. A made volatile and stamped by a user, with a child at the probe's old name: p= sets A up all the same"
users_stamp=0x7fffffff
old_probe='NuvLastingKeyProbe {6C1D4F1E-92B7-4E0B-A3C5-0F7E2D9B8A41}'
fresh_install
check "A is made volatile" fixture_run plant volatile "$a_path"
reg add "$a" /v NuvEndpointIsInitialized /t REG_DWORD /d "$users_stamp" /f >/dev/null
check "with a volatile child at the probe's old name" fixture_run plant volatile "$a_path\\$old_probe"
run_panel "$out/probechild.log" "/f=$skin" /p=Internal_Music_Default
check "p= over it ends with -1" has_line "$out/probechild.log" "exit -1"
check "A is lasting now" test "$(fixture_run kind "$a_path")" = key
check "the child is gone" bash -c '! grep -q -F "$1" <<<"$2"' _ "$old_probe" "$(subkeys "$a")"
check "A has its fourteen technology folders" test "$(subkeys "$a" | wc -l)" -ge 14
check "A's stamp is the program's, not the user's" \
  bash -c 'test -n "$1" -a "$1" != "$2"' _ "$(value_of "$a" NuvEndpointIsInitialized)" "$users_stamp"
check "the root has its rights back" test "$(fixture_run dacl "${apo_root#HKLM\\}")" = "$root_dacl"

echo "== 13c. the codec option over A made volatile and stamped by a user: A is made lasting before it is written"
fresh_install
check "A is made volatile" fixture_run plant volatile "$a_path"
reg add "$a" /v NuvEndpointIsInitialized /t REG_DWORD /d "$users_stamp" /f >/dev/null
reg add "$a" /v OtherUsersSetting /t REG_DWORD /d 7 /f >/dev/null
seed_endpoint "$a" 2 1
run_panel "$out/codecvolatile.log" "/f=$skin" /codec_option=quillbook_U_series
check "the codec option over it ends with -1" has_line "$out/codecvolatile.log" "exit -1"
check "A is lasting now" test "$(fixture_run kind "$a_path")" = key
check "A (Headphone, Music): content Game (,2 = 0x4)" value_is "$a" "$apo,2" 0x4
check "A: processing off (,0 = 0x0)" value_is "$a" "$apo,0" 0x0
check "the user's stamp is gone" bash -c 'test "$1" != "$2"' _ "$(value_of "$a" NuvEndpointIsInitialized)" "$users_stamp"
check "and the user's own value" has_no_value "$a" OtherUsersSetting
check "the root has its rights back" test "$(fixture_run dacl "${apo_root#HKLM\\}")" = "$root_dacl"


echo "== 14. the installer's starts make, write and follow nothing in the user's profile"
# The whole application data of the user (the per-user folder, the INI, the
# presets, the Startup shortcut), listed with each file's digest; a link is
# listed as a link, with where it points.
appdata_unix=$("$wine" winepath -u "$appdata" </dev/null 2>/dev/null | tr -d '\r')
profile_root=$(dirname "$appdata_unix")
users_folder="$appdata_unix/Nuv Labs"
snapshot() {
  (cd "$profile_root" && find . -printf '%p %y %l\n' | sort && find . -type f -exec md5sum {} + | sort -k 2)
}
check "the user's application data is known ($profile_root)" test -d "$profile_root"
rm -rf "$out/users-folder.saved"
[ -d "$users_folder" ] && mv "$users_folder" "$out/users-folder.saved"
put_back_users_folder() {
  rm -rf "$users_folder"
  [ -d "$out/users-folder.saved" ] && mv "$out/users-folder.saved" "$users_folder"
  return 0
}
mkdir -p "$out/outside"
outside_ini=$out/outside/hosts
outside_settings=$out/outside/settings.xml
printf '[GENERAL]\r\nSTANDBY_ENABLE_STATE=0\r\nSEL_MUSIC_INT=1\r\n' >"$outside_ini"
cp "$out/users-copy.crafted" "$outside_settings"
cp "$outside_ini" "$out/outside/hosts.before"
cp "$outside_settings" "$out/outside/settings.before"
app_controls() { # <speaker>
  printf '<?xml version="1.0" encoding="utf-8"?>\n<PresetList><Preset Name="AppControlsPreset"><Control Name="CUSTOAS-Override Speaker Type" Type="string">%s</Control></Preset></PresetList>\n' "$1"
}
lay_profile() {
  rm -rf "$users_folder"
  mkdir -p "$users_folder/Nuv Aurel Sound"
  ln -s "$outside_ini" "$users_folder/Nuv Aurel Sound/Nuv Aurel Sound APO.ini"
  ln -s "$outside_settings" "$users_folder/Nuv Aurel Sound/AurelSound_Settings.xml"
  app_controls Headphone >"$users_folder/Nuv Aurel Sound/AurelSound_App.xml"
  app_controls External >"$users_folder/Nuv Aurel Sound/AurelSound_App.xml.unsaved"
}
n=0
for laid in none links; do
  for start in /p=Internal_Music_Default /codec_option=quillbook_U_series "/r={BBBBBBBB-0000-0000-0000-000000000002}"; do
    n=$((n + 1))
    reseed
    if [ "$laid" = links ]; then lay_profile; else rm -rf "$users_folder"; fi
    snapshot >"$out/profile-before-$n.txt"
    run_panel "$out/profile-$n.log" "/f=$skin" "$start"
    check "$start over the profile laid with $laid ends with -1" has_line "$out/profile-$n.log" "exit -1"
    snapshot >"$out/profile-after-$n.txt"
    check "$start (profile laid with $laid) makes and changes nothing there" \
      cmp -s "$out/profile-before-$n.txt" "$out/profile-after-$n.txt"
    [ "$laid" = none ] && check "$start makes no per-user folder" test ! -e "$users_folder"
    check "$start leaves the file behind the INI's link as it was" cmp -s "$out/outside/hosts.before" "$outside_ini"
    check "$start leaves the file behind the copy's link as it was" \
      cmp -s "$out/outside/settings.before" "$outside_settings"
  done
done
# A skin naming the kernel controller: "p=" is the installer's all the same,
# with nothing to provision it ends at once, makes nothing in the profile and
# opens no window (a panel's start would wait in its window's loop).
mkdir -p "$out/kernel"
skin_with_properties "$out/kernel/AurelSound.zip" "$(dirname "$panel")/AurelSound.zip" KernelController=true
lay_profile
snapshot >"$out/profile-before-kernel.txt"
run_panel "$out/kernel-provision.log" "/f=$(winpath "$out/kernel/AurelSound.zip")" /p=Internal_Music_Default
check "p= with the kernel skin ends with -1" has_line "$out/kernel-provision.log" "exit -1"
snapshot >"$out/profile-after-kernel.txt"
check "p= with the kernel skin makes and changes nothing in the profile" \
  cmp -s "$out/profile-before-kernel.txt" "$out/profile-after-kernel.txt"
check "p= with the kernel skin leaves the file behind the INI's link as it was" \
  cmp -s "$out/outside/hosts.before" "$outside_ini"
echo "--- panelctl run (kernel-provision)"; cat "$out/kernel-provision.log"
# What "r=" takes of such a profile: a file of its own, never a link's
# target, a second name or a file in a linked folder (Wine follows a Unix
# link to a file and reports no reparse point for it).
lay_profile
printf '[GENERAL]\r\nSTANDBY_ENABLE_STATE=0\r\n' >"$users_folder/Nuv Aurel Sound/plain.ini"
ln "$outside_ini" "$users_folder/Nuv Aurel Sound/second.ini"
ln -s "$out/outside" "$users_folder/Nuv Aurel Sound/linked"
profile_win=$(winpath "$users_folder")
reads=$(e2e_run /dev/null "$tree/shell/tools/shellopts.exe" --installer-read "$profile_win" \
  "$profile_win\Nuv Aurel Sound\plain.ini" "$profile_win\Nuv Aurel Sound\Nuv Aurel Sound APO.ini" \
  "$profile_win\Nuv Aurel Sound\second.ini" "$profile_win\Nuv Aurel Sound\linked\hosts")
echo "$reads" | sed 's/^/   /'
check "a file of its own is read" grep -q "^read .*plain.ini [1-9]" <<<"$reads"
check "the INI laid as a link is refused" grep -q "^refused .*APO.ini 1920$" <<<"$reads"
check "a second name of a file outside is refused" grep -q "^refused .*second.ini 1920$" <<<"$reads"
check "a file in a linked folder is refused" grep -q "^refused .*linked.hosts 1920$" <<<"$reads"
# The codec option while a program of the session holds the agent's name:
# it does its work and ends, as p= and r= do.
reseed
seed_endpoint "$a" 2 1
reg add "$a" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
"$wine" "$ctl" mutex 'Local\NuvAurelAgentMutex' 30 </dev/null >"$out/agent-mutex.log" 2>&1 &
agent_mutex_holder=$!
check "the agent mutex is held" wait_for 30 grep -q -F 'holding Local\NuvAurelAgentMutex' "$out/agent-mutex.log"
run_panel "$out/agent-held-codec.log" "/f=$skin" /codec_option=quillbook_U_series
check "the codec option ends with -1, not giving way" has_line "$out/agent-held-codec.log" "exit -1"
check "A (Headphone, Music): content Game (,2 = 0x4)" value_is "$a" "$apo,2" 0x4
check "A: processing off (,0 = 0x0)" value_is "$a" "$apo,0" 0x0
wait "$agent_mutex_holder"
put_back_users_folder


for log in linkvalue linkvalue2 volatile rootlink devices nulchild probechild codecvolatile; do echo "--- panelctl run ($log)"; cat "$out/$log.log"; done
for log in first second apply codec1 codec2 codec3 codec4; do echo "--- panelctl run ($log)"; cat "$out/$log.log"; done
finish_checks windowless_e2e "output in $out"
