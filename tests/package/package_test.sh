#!/usr/bin/env bash
# Packs a built tree into a Debian package in a temporary folder and checks the package: its
# files, its dependencies, the menu entry, the metainfo, the file types and the manual page
# through their validators, and that the packed programs run.
# package_test.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack"; }
debs=("$out"/kavobitmap_*_amd64.deb)
[ -f "${debs[0]}" ] || fail "no package in $out"
deb=${debs[0]}

id=cz.kavo.KavoBitmap
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/KavoBitmap ./usr/bin/kavobitmap \
    ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/$id.svg ./usr/share/mime/packages/$id.xml \
    ./usr/share/man/man1/kavobitmap.1; do
  grep -qxF "$file" <<<"$files" || fail "the package lacks $file"
done
if grep -v '^\./usr/' <<<"$files" | grep -v '^\./$' | grep -q .; then fail "files outside /usr: $files"; fi

depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6charts6 libjpeg62-turbo qt6-qpa-plugins fonts-liberation2; do
  grep -q "\b$package\b" <<<"$depends" || fail "Depends lacks $package: $depends"
done

root=$out/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$out/appstream.log" 2>&1 ||
  { cat "$out/appstream.log"; fail "appstreamcli validate"; }
xmllint --noout "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" || fail "icon"

# The file types as the desktop sees them: by name and, for .kvb, by the magic bytes too.
update-mime-database "$root/usr/share/mime" || fail "update-mime-database"
grep -q '^50:application/x-kavobitmap:\*\.kvb$' "$root/usr/share/mime/globs2" || fail "no glob for .kvb"
grep -q 'application/x-kavobitmap-work:\*\.kavo$' "$root/usr/share/mime/globs2" || fail "no glob for .kavo"
grep -aq 'application/x-kavobitmap' "$root/usr/share/mime/magic" || fail "no magic for .kvb"
grep -q '^MimeType=.*application/x-kavobitmap;' "$root/usr/share/applications/$id.desktop" || fail "the menu entry opens no .kvb"

warnings=$(groff -man -ww -z "$root/usr/share/man/man1/kavobitmap.1" 2>&1)
[ -z "$warnings" ] || fail "manual page: $warnings"

"$root/usr/bin/kavobitmap" --help >/dev/null || fail "the packed kavobitmap does not run"
echo "package ok: $(basename "$deb")"
