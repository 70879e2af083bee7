# Sourced by the other scripts: a project-local Wine prefix, never the real home.
#
#   nuv_wine_prefix <name> <graphics>   export WINEPREFIX and friends; <graphics>
#                                       is "null" (headless) or "x11"
#   nuv_wine_start                      create/boot the prefix, start a persistent
#                                       wineserver with all streams detached, and
#                                       set up the audio fixture (wine-audio-fixture.sh)
#   nuv_wine_boot                       start the persistent wineserver, boot
#                                       and hold the desktop
#   nuv_wine_stop                       stop that wineserver
root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
NUV_WINE64=/usr/lib/wine/wine64
NUV_WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)

nuv_wine_prefix() {
  local name=$1
  export NUV_WINE_GRAPHICS=$2
  export WINEPREFIX="$root/build/wine/$name"
  export HOME="$root/build/wine/home"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mshtml=;winemenubuilder.exe=d"
  export WINEARCH=win64
  # Wine keeps per-user state under XDG folders too.
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  mkdir -p "$HOME"
}

nuv_wine_reg() {
  "$NUV_WINE64" reg add "$@" /f </dev/null >/dev/null 2>&1
}

# The fonts the tests measure and draw with: Wine's Tahoma (Debian's
# fonts-wine, which wine only recommends), Liberation Sans, which stands in
# for Arial, and DejaVu Sans, linked to Tahoma below. A prefix without them
# draws with a fallback font, and text measurements fail far from the cause;
# so the rig stops here instead. Wine finds the host's fonts through
# fontconfig; its own Tahoma is copied into the prefix's Fonts folder.
NUV_WINE_FONTS=(
  /usr/share/wine/fonts/tahoma.ttf
  /usr/share/wine/fonts/tahomabd.ttf
)
NUV_HOST_FONTS=(
  /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
)

nuv_wine_fonts() {
  local font missing=0
  for font in "${NUV_WINE_FONTS[@]}" "${NUV_HOST_FONTS[@]}"; do
    if [ ! -s "$font" ]; then
      echo "wine: $font is missing: scripts/setup.sh installs it (Debian packages fonts-wine, fonts-liberation, fonts-dejavu-core)" >&2
      missing=1
    fi
  done
  [ "$missing" = 0 ] || return 1
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  for font in "${NUV_WINE_FONTS[@]}"; do
    cmp -s "$font" "$WINEPREFIX/drive_c/windows/Fonts/${font##*/}" ||
      cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/" || return 1
  done
}

nuv_wine_start() {
  nuv_wine_fonts || return 1
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating prefix $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$NUV_WINE64" wineboot -i </dev/null >/dev/null 2>&1 || true
    "$NUV_WINESERVER" -w
  fi
  # The marker names the configuration's version: a prefix made before a
  # setting was added gets it at its next start.
  if [ ! -f "$WINEPREFIX/.nuv-configured-2-$NUV_WINE_GRAPHICS" ]; then
    "$NUV_WINESERVER" -p </dev/null >/dev/null 2>&1
    nuv_wine_reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
    nuv_wine_reg 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ /d 'Liberation Sans'
    # Windows draws a character its font lacks from the fonts linked to that
    # font: Tahoma's links reach the geometric shapes, such as the drawer
    # tab's U+25BC and U+25B2, which Wine's Tahoma lacks. Wine reads the same
    # key, each entry "file,face" of a font it has loaded, but looks a font up
    # by its face's full name: the bold face, a file of its own, needs a value
    # of its own.
    local links='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
    nuv_wine_reg "$links" /v Tahoma /t REG_MULTI_SZ /d 'DejaVuSans.ttf,DejaVu Sans'
    nuv_wine_reg "$links" /v 'Tahoma Bold' /t REG_MULTI_SZ /d 'DejaVuSans-Bold.ttf,DejaVu Sans'
    if [ "$NUV_WINE_GRAPHICS" = null ]; then
      nuv_wine_reg 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null
    fi
    # Without a window manager Wine leaves a dialog's caption to one: the
    # device selection dialog draws its own frame, as Windows shows it.
    if [ "$NUV_WINE_GRAPHICS" = x11 ]; then
      nuv_wine_reg 'HKCU\Software\Wine\AppDefaults\kernelback.exe\X11 Driver' /v Decorated /t REG_SZ /d N
    fi
    "$NUV_WINESERVER" -k || true
    "$NUV_WINESERVER" -w
    touch "$WINEPREFIX/.nuv-configured-2-$NUV_WINE_GRAPHICS"
  fi
  nuv_wine_boot || return 1
  # The render endpoints every audio test expects (HOME's .asoundrc included).
  bash "$root/scripts/wine-audio-fixture.sh"
}

nuv_wine_boot() {
  # A persistent server, booted with every stream detached: otherwise Wine's
  # service processes inherit ctest's pipes and ctest never returns.
  "$NUV_WINESERVER" -p </dev/null >/dev/null 2>&1
  # wineboot starts what the Startup folders hold, as a logon does. A panel
  # started by a test leaves its run-at-logon shortcut there; started at the
  # next boot it would hold the single-instance mutex the next test needs.
  find "$WINEPREFIX/drive_c" -ipath '*/Start Menu/Programs/StartUp/*.lnk' -delete 2>/dev/null || true
  "$NUV_WINE64" wineboot </dev/null >/dev/null 2>&1 || true
  nuv_wine_hold_desktop || return 1
}

# The desktop process likewise, held until nuv_wine_stop (tools/deskhold says
# why), in every prefix. Wine starts a desktop for the first program that
# needs one and ends it with the last: two programs that start together
# while none is up each start one, and with the X driver the panel was seen
# to lose every window to that race for good ("panelctl run" and "panelctl
# wait" at once). Started here, before any program, it starts once.
nuv_wine_hold_desktop() {
  local hold="$root/build/x86_64/tools/deskhold.exe"
  local marker="$WINEPREFIX/drive_c/windows/temp/nuv-desktop-held"
  if [ ! -f "$hold" ]; then
    echo "wine: $hold is not built; the desktop is not held" >&2
    return 0
  fi
  rm -f "$marker"
  # In a subshell of its own, so an interactive shell keeps no job for it.
  ("$NUV_WINE64" "$hold" 'C:\windows\temp\nuv-desktop-held' </dev/null >/dev/null 2>&1 &)
  # A loaded machine starts a new prefix's desktop slowly; tests started
  # before it is up would start it themselves (and hold ctest's pipes).
  local waited=0
  until [ -f "$marker" ]; do
    if [ "$waited" -ge 1800 ]; then
      echo "wine: the desktop did not start within 180 s" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

nuv_wine_stop() {
  "$NUV_WINESERVER" -k >/dev/null 2>&1 || true
  "$NUV_WINESERVER" -w >/dev/null 2>&1 || true
}
