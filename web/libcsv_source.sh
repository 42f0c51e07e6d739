#!/usr/bin/env bash
# Puts libcsv's C source (libcsv.c, csv.h) in DIR for the page's build: Debian ships the library
# only built, so the page compiles the same version from Debian's source package, with Debian's
# patches applied. Uses apt-get with a state of its own in DIR, so the machine's sources stay as
# they are. Needs apt-get, dpkg-source and the network to Debian's archive.
#   web/libcsv_source.sh DIR
set -euo pipefail
dir=${1:?usage: libcsv_source.sh DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
[[ -f $dir/libcsv.c && -f $dir/csv.h ]] && exit 0

state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/parts" "$state/get"
# The archive and suites of the machine's own deb lines, as deb-src: the source comes from the
# mirror the machine already trusts, checked by the same keyring.
machine=/etc/apt/sources.list.d/debian.sources
uris=$(sed -n 's/^URIs: *//p' "$machine" 2>/dev/null | head -1)
suites=$(sed -n 's/^Suites: *//p' "$machine" 2>/dev/null | head -1)
if [[ -z $uris || -z $suites ]]; then
  echo "libcsv_source.sh: no Debian archive in $machine to fetch libcsv's source from" >&2
  exit 1
fi
cat > "$state/parts/source.sources" <<SOURCES
Types: deb-src
URIs: $uris
Suites: $suites
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt=(apt-get -qq -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$state/parts"
     -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache" -o APT::Sandbox::User=root)
"${apt[@]}" update
# The version the native programs link, when its package is installed.
version=$(dpkg-query -W -f='${source:Version}' libcsv-dev 2>/dev/null || true)
(cd "$state/get" && "${apt[@]}" source --download-only "libcsv${version:+=$version}")
dpkg-source -x "$state"/get/libcsv_*.dsc "$state/tree" >/dev/null
cp "$state/tree/libcsv.c" "$state/tree/csv.h" "$state/tree/COPYING.LESSER" "$dir/"
