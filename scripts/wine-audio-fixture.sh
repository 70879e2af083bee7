#!/usr/bin/env bash
# The Wine audio fixture: three render endpoints over ALSA null PCMs, their
# GUIDs pinned, the standard scene seeded on them (apo/tools/NuvApoScene.cpp).
#
#   A {AAAAAAAA-0000-0000-0000-000000000001}  pcm nulltwo    (the default output)
#   B {BBBBBBBB-0000-0000-0000-000000000002}  pcm nullthree
#   C {CCCCCCCC-0000-0000-0000-000000000003}  pcm default
#
# and the APO's library kvxapo64.dll (product version 2.0.9.0) in its data
# folder C:\windows\System32\NuvLabs\{176F4E15-8F7C-4833-ADED-81FAE8CCD186}.
#
# Runs in the environment nuv_wine_prefix sets up, with the prefix created;
# nuv_wine_start runs it after booting, so both rig prefixes get it. Idempotent:
# a run that finds the pins in place restarts nothing, and the seed writes the
# same values again.
set -uo pipefail
root=${root:-$(cd "$(dirname "$0")/.." && pwd)}
source "$root/scripts/wine-env.sh"
: "${WINEPREFIX:?run after nuv_wine_prefix}"

alsa_key='HKCU\Software\Wine\Drivers\winealsa.drv'
render_key='HKLM\Software\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Render'
# ALSA device, endpoint GUID, the GUID's 16 bytes (Data1-3 little-endian), as
# winealsa.drv reads them from its per-device key "devices\0,<device>".
pins='nulltwo {AAAAAAAA-0000-0000-0000-000000000001} aaaaaaaa000000000000000000000001
nullthree {BBBBBBBB-0000-0000-0000-000000000002} bbbbbbbb000000000000000000000002
default {CCCCCCCC-0000-0000-0000-000000000003} cccccccc000000000000000000000003'
fixture_exe="$root/build/x86_64/apo/tools/apofixture.exe"
# The APO's library, where the panel looks for it (its data folder).
fixture_apo="$root/build/x86_64/apo/tools/kvxapo64.dll"
apo_folder="$WINEPREFIX/drive_c/windows/system32/NuvLabs/{176F4E15-8F7C-4833-ADED-81FAE8CCD186}"

reg_query() { "$NUV_WINE64" reg query "$@" </dev/null 2>/dev/null | tr -d '\r'; }
changed=0

# 1. The PCMs Wine's ALSA driver offers, in the rig's own HOME.
asoundrc='pcm.!default { type null }
pcm.nulltwo { type null }
pcm.nullthree { type null }
ctl.!default { type hw card 0 }'
if [ "$(cat "$HOME/.asoundrc" 2>/dev/null)" != "$asoundrc" ]; then
  printf '%s\n' "$asoundrc" > "$HOME/.asoundrc"
  changed=1
fi

# 2 and 3. The extra output devices and the GUID pins, written only where the
# prefix differs: a pin that Wine has not seen yet must be there before it
# first enumerates the devices, or it invents a GUID of its own.
alsa_now=$(reg_query "$alsa_key" /s)
if ! grep -qE '^ +ALSAOutputDevices +REG_MULTI_SZ +nulltwo\\0nullthree$' <<<"$alsa_now"; then
  nuv_wine_reg "$alsa_key" /v ALSAOutputDevices /t REG_MULTI_SZ /d 'nulltwo\0nullthree'
  changed=1
fi
# "<device key> <guid bytes>" for every pin the prefix holds.
pins_now=$(awk '/^HKEY/ { key = $0 } /^ +guid +REG_BINARY / { print key " " $3 }' <<<"$alsa_now")
while read -r device guid bytes; do
  if ! grep -qixF "HKEY_CURRENT_USER${alsa_key#HKCU}\\devices\\0,$device $bytes" <<<"$pins_now"; then
    nuv_wine_reg "$alsa_key\\devices\\0,$device" /v guid /t REG_BINARY /d "$bytes"
    changed=1
  fi
done <<<"$pins"

# 4. Endpoints of other GUIDs, left by a run before the pins, go.
while read -r key; do
  guid=${key##*\\}
  if ! grep -qiF " $guid " <<<"$pins"; then
    "$NUV_WINE64" reg delete "$key" /f </dev/null >/dev/null 2>&1
    changed=1
  fi
done < <(reg_query "$render_key" | grep -iE '^HKEY_LOCAL_MACHINE\\.*\\Render\\\{')

if [ "$changed" = 1 ]; then
  echo "wine: audio fixture pinned in $WINEPREFIX"
  nuv_wine_stop
  nuv_wine_boot || exit 1
fi

# 5. Wine writes the endpoints' keys on the first enumeration; the seed then
# writes the scene there and makes A the default output.
if [ ! -f "$fixture_exe" ]; then
  echo "wine: $fixture_exe is not built; the audio scene is not seeded" >&2
  exit 1
fi
"$NUV_WINE64" "$fixture_exe" seed </dev/null
seeded=$?

# 6. The library, copied only when it differs.
if [ -f "$fixture_apo" ]; then
  if ! cmp -s "$fixture_apo" "$apo_folder/kvxapo64.dll"; then
    mkdir -p "$apo_folder" && cp "$fixture_apo" "$apo_folder/kvxapo64.dll"
  fi
else
  echo "wine: $fixture_apo is not built; the APO library is missing" >&2
  exit 1
fi
exit $seeded
