#!/usr/bin/env bash
# Installs what the build and the tests need and builds expat and minizip for
# both mingw targets. Idempotent: a second run finds everything and does nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/build/deps"

packages=(
  ca-certificates cmake make dpkg-dev python3
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64-tools
  wine wine64 xvfb xauth x11-apps fonts-liberation fonts-wine fonts-dejavu-core
  libz-mingw-w64-dev libboost-dev googletest
  # The native sanitizer and fuzzing tree: clang with its ASan, UBSan and
  # libFuzzer runtimes, llvm-symbolizer for the reports, the host libraries.
  clang-14 libclang-rt-14-dev llvm-14 libexpat1-dev zlib1g-dev libminizip-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

src_list=/etc/apt/sources.list.d/nuv-debian-src.sources
need_src=0
for lib in expat minizip; do
  ls "$deps/src/$lib"-*/ >/dev/null 2>&1 || need_src=1
done

# The deb-src entry follows the machine's own Debian entry (its mirror, suites
# and key), so the script names no archive host of its own.
debian_src_entry() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # The first deb stanza with the main component that is not the security archive.
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && comps ~ /(^| )main( |$)/ && suites !~ /-security/ && uris != "") {
          print "Types: deb-src"; print "URIs: " uris; print "Suites: " suites; print "Components: main"
          if (key != "") print "Signed-By: " key
          found = 1; exit
        }
        types = uris = suites = comps = key = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
      /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
      /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
      /^Components:/ { sub(/^Components:[ \t]*/, ""); comps = $0 }
      /^Signed-By:/ { sub(/^Signed-By:[ \t]*/, ""); key = $0 }
      END { if (!found) flush() }
    ' "$f" | grep . && return 0
  done
  # One-line style: "deb [opts] URI SUITE main ..." becomes its deb-src twin.
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb[[:space:]]' /etc/apt/sources.list | grep -E '[[:space:]]main([[:space:]]|$)' \
      | grep -v -- '-security' | sed 's/^deb[[:space:]]/deb-src /' | grep . && return 0
  fi
  return 1
}

if [ "$need_src" = 1 ] && ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ \
   && ! grep -qs '^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/*.list; then
  echo "setup: adding a deb-src entry after the machine's own Debian entry"
  entry=$(debian_src_entry) || { echo "setup: no Debian main entry in the apt sources to take a deb-src entry from" >&2; exit 1; }
  case $entry in
    Types:*) printf '%s\n' "$entry" > "$src_list" ;;
    *) src_list=/etc/apt/sources.list.d/nuv-debian-src.list; printf '%s\n' "$entry" > "$src_list" ;;
  esac
fi

if [ "${#missing[@]}" -gt 0 ] || [ "$need_src" = 1 ]; then
  echo "setup: apt-get update"
  apt-get update -qq
fi
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

mkdir -p "$deps/src"
for lib in expat minizip; do
  if ! ls "$deps/src/$lib"-*/ >/dev/null 2>&1; then
    echo "setup: fetching the $lib source package"
    (cd "$deps/src" && apt-get source -qq "$lib" >/dev/null 2>&1 || apt-get source "$lib")
  fi
done

build_target() {
  local triple=$1 out="$deps/$1"
  local cc="$triple-gcc-posix" ar="$triple-ar"
  if [ -f "$out/lib/libexpat.a" ] && [ -f "$out/lib/libminizip.a" ]; then
    return
  fi
  echo "setup: building expat and minizip for $triple"
  local work="$out/obj"
  rm -rf "$work"; mkdir -p "$work" "$out/lib" "$out/include/minizip"

  local expat_dir
  expat_dir=$(ls -d "$deps/src"/expat-*/ | head -n 1)
  local expat_lib="$expat_dir/lib"
  [ -f "$expat_lib/xmlparse.c" ] || expat_lib="$expat_dir/expat/lib"
  cat > "$work/expat_config.h" <<CFG
#define BYTEORDER 1234
#define HAVE_MEMMOVE 1
#define XML_NS 1
#define XML_DTD 1
#define XML_GE 1
#define XML_CONTEXT_BYTES 1024
CFG
  for f in xmlparse xmlrole xmltok; do
    "$cc" -O2 -DXML_STATIC -DHAVE_EXPAT_CONFIG_H -I"$work" -I"$expat_lib" -c "$expat_lib/$f.c" -o "$work/$f.o"
  done
  "$ar" rcs "$out/lib/libexpat.a" "$work"/xml*.o
  cp "$expat_lib/expat.h" "$expat_lib/expat_external.h" "$out/include/"

  local mz_dir
  mz_dir=$(ls -d "$deps/src"/minizip-*/ | head -n 1)
  [ -f "$mz_dir/unzip.c" ] || mz_dir="$mz_dir/contrib/minizip"
  for f in unzip ioapi iowin32; do
    "$cc" -O2 -I"$mz_dir" -c "$mz_dir/$f.c" -o "$work/mz_$f.o"
  done
  "$ar" rcs "$out/lib/libminizip.a" "$work"/mz_*.o
  cp "$mz_dir"/{unzip.h,ioapi.h,iowin32.h} "$out/include/minizip/"
  rm -rf "$work"
}
build_target x86_64-w64-mingw32
build_target i686-w64-mingw32
echo "setup: ready"
