#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metainfo, builds the Debian
# package of a build and runs lintian on it. Fails on any error or warning
# that is not explained in the README ("The Debian package").
#   packaging/check-package.sh [BUILD_FOLDER]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"

echo "desktop-file-validate:"
desktop-file-validate "$here/org.example.quarzwell.Connection.desktop"
echo "appstreamcli validate:"
appstreamcli validate --no-net "$here/org.example.quarzwell.Connection.metainfo.xml"

rm -f "$build"/quarzwell-connection_*.deb
cmake --build "$build" --target package > "$build/package.log" || { cat "$build/package.log"; exit 1; }
deb="$(ls "$build"/quarzwell-connection_*.deb)"
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends
# Each package once in Depends (what shlibdeps finds and what is listed by hand may meet).
twice="$(dpkg-deb --field "$deb" Depends | tr ',' '\n' | awk '{ print $1 }' | sort | uniq -d)"
[ -z "$twice" ] || { echo "Depends names more than once: $twice" >&2; exit 1; }
for needed in libx11-6 libxext6 libxrandr2 libxinerama1 libxcursor1; do
    dpkg-deb --field "$deb" Depends | tr ',' '\n' | awk '{ print $1 }' | grep -qx "$needed" \
        || { echo "Depends lacks $needed" >&2; exit 1; }
done

echo "lintian:"
# Tags we keep, each explained in the README.
lintian --fail-on error,warning --display-info --suppress-tags-from-file "$here/lintian-explained.txt" "$deb"
echo "lintian: clean"
