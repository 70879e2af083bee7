#!/usr/bin/env bash
# The installer's part of a fresh install, played in a started rig prefix:
# "HKLM\Software\Nuv Labs" as the installer leaves it before the panel first
# runs, then the provisioning start it makes.
#
#   wine-install.sh provision SAVED   the prefix's tree saved into SAVED, then
#                                     the installer's templates and records
#                                     (wine-install-seed.reg) on an empty tree,
#                                     then NuvPanel.exe /p=Internal_Music_Default
#                                     with the bundled skin: the preset trees,
#                                     the root's configuration, the install
#                                     records and every endpoint's values
#   wine-install.sh restore SAVED     the tree as SAVED holds it (none when
#                                     there was none), and SAVED gone
#
# The tree belongs to the whole prefix, and the end-to-end scripts that share
# it expect it as the tests left it: whoever provisions restores. A SAVED
# left by a run that never restored is kept, not taken again, so the
# provisioned tree never passes for the prefix's own. Idempotent: every
# provisioning starts from the same empty tree and writes the same values.
#
# Runs in the environment nuv_wine_prefix sets up, after nuv_wine_start; the
# seed is also the seeded machine of shell/tests/windowless_e2e.sh.
set -uo pipefail
root=${root:-$(cd "$(dirname "$0")/.." && pwd)}
source "$root/scripts/wine-env.sh"
: "${WINEPREFIX:?run after nuv_wine_prefix}"

labs='HKLM\Software\Nuv Labs'
seed="$root/scripts/wine-install-seed.reg"
panel="$root/build/x86_64/bin/NuvPanel.exe"
ctl="$root/build/x86_64/tools/panelctl.exe"
winpath() {
  local path=$1
  [ "${path:0:1}" = / ] || path=$PWD/$path
  echo "Z:${path//\//\\}"
}
reg() { "$NUV_WINE64" reg "$@" </dev/null >/dev/null 2>&1; }

action=${1:-}
saved=${2:-}
if [ -z "$saved" ] || { [ "$action" != provision ] && [ "$action" != restore ]; }; then
  echo "usage: wine-install.sh provision|restore SAVED.reg" >&2
  exit 2
fi

if [ "$action" = restore ]; then
  [ -e "$saved" ] || exit 0
  reg delete "$labs" /f
  # An empty SAVED: the prefix had no tree.
  if [ -s "$saved" ]; then
    reg import "$(winpath "$saved")" || { echo "wine: $saved could not be imported" >&2; exit 1; }
  fi
  rm -f "$saved"
  exit 0
fi

for file in "$seed" "$panel" "$ctl"; do
  [ -f "$file" ] || { echo "wine: $file is missing; the prefix is not provisioned" >&2; exit 1; }
done
# The restore reads an empty SAVED as "the prefix had no tree" and deletes
# it, so only a listing that shows no tree makes one; a save that fails in
# any other way stops the run before the tree changes. SAVED appears only
# once whole.
if [ ! -e "$saved" ]; then
  partial=$saved.partial
  rm -f "$partial"
  if ! mkdir -p "$(dirname "$saved")" || ! listing=$("$NUV_WINE64" reg query 'HKLM\Software' </dev/null 2>/dev/null); then
    echo "wine: HKLM\Software cannot be listed; the prefix is left as it is" >&2
    exit 1
  fi
  if grep -q -i -x -F 'HKEY_LOCAL_MACHINE\Software\Nuv Labs' < <(tr -d '\r' <<<"$listing"); then
    reg export "$labs" "$(winpath "$partial")" /y && [ -s "$partial" ] || {
      rm -f "$partial"
      echo "wine: $labs could not be saved into $saved; the prefix is left as it is" >&2
      exit 1
    }
  else
    : > "$partial" || { echo "wine: $saved cannot be written; the prefix is left as it is" >&2; exit 1; }
  fi
  mv -f "$partial" "$saved" || { rm -f "$partial"; echo "wine: $saved cannot be written; the prefix is left as it is" >&2; exit 1; }
fi
reg delete "$labs" /f
reg import "$(winpath "$seed")" || { echo "wine: the installer's seed could not be imported" >&2; exit 1; }
# panelctl answers any box the start shows and prints its exit line; a
# windowless start ends with -1.
result=$("$NUV_WINE64" "$ctl" --timeout 120000 run -- "$panel" \
  "/f=$(winpath "$(dirname "$panel")/AurelSound.zip")" /p=Internal_Music_Default </dev/null 2>/dev/null | tr -d '\r')
if ! grep -q -x -F 'exit -1' <<<"$result"; then
  echo "wine: the provisioning start did not end as it should:" >&2
  printf '%s\n' "$result" | sed 's/^/  /' >&2
  exit 1
fi
