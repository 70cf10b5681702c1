#!/usr/bin/env bash
# Publishing with each liborc that libvips may load: the system's, and each orc source tree
# orc-VERSION.tar.xz in SOURCES (default ../shared/orc beside the repository), built with meson
# into build/orc-check/. For each: the code-memory test of swhost's guard, then publishes of a few
# photos with liborc's vector code on, off (ORC_CODE=backup) and with liborc preloaded, each
# under a time limit; a table of the outcomes and times. Needs the release build (cmake --preset
# release && cmake --build --preset release), meson and ninja:
#   tools/orc-check.sh [SOURCES] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
sources=$(realpath -m "${1:-../shared/orc}")
runs=${2:-3}
limit=60
build=$PWD/build
work=$build/orc-check
swhost=$build/app/swhost
guardtest=$build/tests/orc_code_guard_tests
for needed in "$swhost" "$guardtest"; do
  [ -x "$needed" ] || { echo "orc-check: $needed is missing: build the release preset first" >&2; exit 2; }
done
command -v meson >/dev/null || { echo "orc-check: meson is missing (apt-get install -y meson)" >&2; exit 2; }

# liborc folders to try, by version; "" is the system's.
declare -A libdir=([system]="")
for tarball in "$sources"/orc-*.tar.xz; do
  [ -e "$tarball" ] || { echo "orc-check: no orc-*.tar.xz in $sources" >&2; exit 2; }
  version=$(basename "$tarball" .tar.xz)
  version=${version#orc-}
  tree=$work/$version
  if [ ! -e "$tree/build/orc/liborc-0.4.so.0" ]; then
    echo "== building liborc $version"
    rm -rf "$tree" && mkdir -p "$tree/src"
    tar -C "$tree/src" -xJf "$tarball"
    meson setup "$tree/build" "$tree/src" -Dtests=disabled -Dbenchmarks=disabled \
      -Dexamples=disabled -Dgtk_doc=disabled >"$tree/build.log" 2>&1
    ninja -C "$tree/build" >>"$tree/build.log" 2>&1 || { cat "$tree/build.log"; exit 1; }
  fi
  libdir[$version]=$tree/build/orc
done

# A dozen photos larger than their copies, so that every copy is scaled through the vector paths.
photos=$work/photos
if [ ! -e "$work/photos.swp" ]; then
  rm -rf "$photos" && mkdir -p "$photos"
  "$swhost" samples "$photos" --count 12 >/dev/null
  "$swhost" new "$work/photos.swp" --images "$photos" >/dev/null
fi
# What a publish makes with the system's liborc is what every other run must make.
rm -rf "$work/reference"
timeout -s KILL $limit "$swhost" publish "$work/photos.swp" "$work/reference" >/dev/null 2>&1
expected=$(find "$work/reference/images" -type f | wc -l)

failed=0
printf '%-8s %-22s %-10s %s\n' liborc setting outcome "seconds per run"
for version in $(printf '%s\n' "${!libdir[@]}" | sort); do
  path=${libdir[$version]}
  envs=()
  [ -n "$path" ] && envs+=("LD_LIBRARY_PATH=$path")
  loaded=$(env "${envs[@]}" LD_DEBUG=libs "$swhost" publish "$work/photos.swp" "$work/probe" 2>&1 |
    sed -n 's/.*calling init: \(.*liborc-0.4.so.0\).*/\1/p' | head -1)
  rm -rf "$work/probe"
  echo "-- $version: swhost loads $loaded"
  if timeout -s KILL $limit env "${envs[@]}" "$guardtest" >"$work/guard.log" 2>&1; then
    printf '%-8s %-22s %-10s\n' "$version" "code-memory test" passed
  else
    printf '%-8s %-22s %-10s\n' "$version" "code-memory test" "FAILED ($?)"
    failed=1
  fi
  for setting in "vector code" ORC_CODE=backup LD_PRELOAD; do
    extra=()
    case $setting in
      ORC_CODE=backup) extra=(ORC_CODE=backup) ;;
      LD_PRELOAD) extra=("LD_PRELOAD=${path:+$path/}liborc-0.4.so.0") ;;
    esac
    outcome=published times=""
    for run in $(seq "$runs"); do
      site=$work/site
      rm -rf "$site"
      start=$(date +%s%N)
      status=0
      timeout -s KILL $limit env "${envs[@]}" "${extra[@]}" "$swhost" publish "$work/photos.swp" \
        "$site" >/dev/null 2>"$work/publish.err" || status=$?
      elapsed=$(($(date +%s%N) - start))
      times+=$(printf ' %d.%02d' $((elapsed / 1000000000)) $((elapsed / 10000000 % 100)))
      made=$(find "$site/images" -type f 2>/dev/null | wc -l)
      if [ $status -eq 137 ]; then
        outcome="HANG(${limit}s)" && failed=1 && break
      elif [ $status -ne 0 ] || [ "$made" -ne "$expected" ]; then
        outcome="FAILED($status,$made/$expected)" && failed=1 && break
      fi
    done
    printf '%-8s %-22s %-10s%s\n' "$version" "$setting" "$outcome" "$times"
  done
done
exit $failed
