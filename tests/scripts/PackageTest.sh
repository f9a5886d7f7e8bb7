#!/usr/bin/env bash
# The Debian package of this build: made by cpack, it holds the program (linked
# into /usr/bin, its settings a conffile), the simulator, the report templates,
# the help, a valid desktop entry with its icon and the manual page, and names
# its runtime dependencies.
#   PackageTest.sh CPACK BUILD_DIR
set -euo pipefail
cpack="$1"
build="$2"

dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$dir/out" > "$dir/cpack.log" 2>&1 ||
  { cat "$dir/cpack.log" >&2; fail "cpack"; }
debs=("$dir"/out/vitrant_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single vitrant_*.deb: ${debs[*]}"
deb="${debs[0]}"

# Every file and link of the package, as "path" or "path -> target".
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "/", $6); print $6 ($7 == "->" ? " -> " $8 : "") }' |
  sort > "$dir/files"
cat > "$dir/expected" <<'LIST'
/etc/vitrant/vitrant.ini
/usr/bin/vitrant -> ../lib/vitrant/vitrant
/usr/bin/vitrant-distributor
/usr/lib/vitrant/vitrant
/usr/lib/vitrant/vitrant.ini -> /etc/vitrant/vitrant.ini
/usr/share/applications/vitrant.desktop
/usr/share/icons/hicolor/scalable/apps/vitrant.svg
/usr/share/man/man1/vitrant.1.gz
/usr/share/vitrant/Report/Cenik.frf
/usr/share/vitrant/Report/Objednavka.frf
/usr/share/vitrant/help/index.html
LIST
diff -u "$dir/expected" "$dir/files" || fail "the package's files differ"

dpkg-deb -f "$deb" Depends > "$dir/depends"
for package in libfbclient2 firebird3.0-server-core libqt6widgets6 libqt6printsupport6 libsodium23 \
  libzip4 libpugixml1v5 pxlib1 libqt6webenginewidgets6; do
  grep -Eq "(^|, )$package( |,|$)" "$dir/depends" || fail "Depends lacks $package: $(cat "$dir/depends")"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/vitrant/vitrant.ini ||
  fail "the settings are no conffile"

dpkg-deb -x "$deb" "$dir/root"
root="$dir/root"
grep -qx 'LocalFB=1' "$root/etc/vitrant/vitrant.ini" || fail "the installed program does not open its database in-process"
desktop="$root/usr/share/applications/vitrant.desktop"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$desktop" || fail "desktop entry"
fi
grep -qx 'Name=VITRANT DUO' "$desktop" || fail "desktop entry name"
grep -qx 'Exec=vitrant' "$desktop" || fail "desktop entry command"
grep -qx 'Icon=vitrant' "$desktop" || fail "desktop entry icon"
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/vitrant.svg" || fail "icon"
man="$(gzip -dc "$root/usr/share/man/man1/vitrant.1.gz")"
for option in --create-database --local-user --account-login --server --port --sync --user \
  --request --encrypt-password --help --version; do
  grep -qF -- "${option//-/\\-}" <<< "$man" || fail "the manual page lacks $option"
done
grep -q 'lang="cs"' "$root/usr/share/vitrant/help/index.html" || fail "help"
# The stripped programs still run.
"$root/usr/lib/vitrant/vitrant" --version | grep -q '9\.' || fail "the packaged program does not run"
"$root/usr/bin/vitrant-distributor" --help > /dev/null || fail "the packaged simulator does not run"
echo "package ok: $(basename "$deb")"
