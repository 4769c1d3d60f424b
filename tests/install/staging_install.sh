#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that everything is where a Linux
# desktop looks for it, and that the installed programs run from another folder.
# Usage: staging_install.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build="$1" source="$2" version="$3"
stage="$(mktemp -d "${TMPDIR:-/tmp}/zelvo-stage.XXXXXXXXXX")"
trap 'rm -rf "$stage"' EXIT
prefix="$stage/usr"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > "$stage/install.log"

id=org.zelvo.Zelvo
expected=(bin/zelvo-cli share/applications/$id.desktop share/metainfo/$id.metainfo.xml
  share/mime/packages/$id.xml share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/zelvo-cli.1.gz share/doc/zelvo/README.md
  share/doc/zelvo/LICENSE
  share/doc/zelvo/docs/architecture.md share/doc/zelvo/docs/screenshot.png)
[ -x "$build/bin/zelvo" ] && expected+=(bin/zelvo share/man/man1/zelvo.1.gz)
for png in "$source"/data/icons/*x*/$id.png; do
  expected+=("share/icons/hicolor/$(basename "$(dirname "$png")")/apps/$id.png")
done
for picture in "$source"/assets/pictures/*.diagram; do
  expected+=("share/zelvo/$(basename "${picture%.diagram}").png")
done
for text in "$source"/assets/descriptions/*.txt; do
  expected+=("share/zelvo/$(basename "$text")")
done
for model in "$source"/examples/models/*.zvm; do
  expected+=("share/zelvo/models/$(basename "$model")")
done
# The Python package, when the build has one, where the system's Python looks under a prefix.
if compgen -G "$build/python/zelvo/_zelvo*.so" > /dev/null; then
  python=/usr/bin/python3
  [ -x "$python" ] || python=python3
  site="lib/python$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')/dist-packages"
  for f in "$build"/python/zelvo/* "$build"/python/zelvo-*.dist-info/*; do
    [ -f "$f" ] && expected+=("$site/$(basename "$(dirname "$f")")/$(basename "$f")")
  done
fi
for f in "${expected[@]}"; do
  [ -f "$prefix/$f" ] || fail "$f was not installed"
done
# The files installed, leaving out the desktop databases the install updated.
installed() {
  cd "$prefix" && find . -type f ! -path './share/applications/mimeinfo.cache' \
    ! \( -path './share/mime/*' ! -path './share/mime/packages/*' \) | sort
}
installed=$(installed | wc -l)
[ "$installed" -eq "${#expected[@]}" ] ||
  fail "installed $installed files, expected ${#expected[@]}: $(installed)"

# Nothing of the build tree goes with the programs.
for program in "$prefix"/bin/*; do
  if readelf -d "$program" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "$program still looks for libraries in the build tree"
  fi
done

mkdir "$stage/elsewhere"
cd "$stage/elsewhere"
env -i PATH=/usr/bin:/bin "$prefix/bin/zelvo-cli" list > list.txt
[ "$(wc -l < list.txt)" -eq 15 ] || fail "installed zelvo-cli list gave: $(cat list.txt)"
cmp -s list.txt <("$build/bin/zelvo-cli" list) || fail "installed and built lists differ"
[ "$(env -i PATH=/usr/bin:/bin "$prefix/bin/zelvo-cli" --version)" = "zelvo-cli $version" ] ||
  fail "zelvo-cli --version"
if [ -x "$prefix/bin/zelvo" ]; then
  [ "$(env -i PATH=/usr/bin:/bin "$prefix/bin/zelvo" --version)" = "zelvo $version" ] ||
    fail "zelvo --version"
fi

# man reads the installed pages.
for page in "$prefix"/share/man/man1/*.1.gz; do
  MANWIDTH=80 man -l "$page" | grep -q "^NAME" || fail "$page"
done

# The install itself updated the MIME and desktop databases (a package's triggers do it there).
grep -qx "50:application/x-zelvo-workbench:\*.zvf" "$prefix/share/mime/globs2" ||
  fail "*.zvf is not a Zelvo workbench: $(grep zvf "$prefix/share/mime/globs2" || true)"
grep -qx "application/x-zelvo-workbench=$id.desktop;" "$prefix/share/applications/mimeinfo.cache" ||
  fail "the desktop database does not open workbench files with Zelvo"
grep -q "Updating the MIME database in $prefix/share/mime" "$stage/install.log" ||
  fail "the install did not say it updated the MIME database: $(cat "$stage/install.log")"
# Staged for a package under DESTDIR, the databases are left to the package's triggers.
DESTDIR="$stage/package" cmake --install "$build" --prefix /usr > "$stage/package.log"
[ ! -e "$stage/package/usr/share/mime/globs2" ] || fail "a package's staging got a MIME database"
[ ! -e "$stage/package/usr/share/applications/mimeinfo.cache" ] ||
  fail "a package's staging got a desktop database"
grep -qx "MimeType=application/x-zelvo-workbench;" "$prefix/share/applications/$id.desktop" ||
  fail "the launcher entry does not open workbench files"
grep -q "^Exec=zelvo %f$" "$prefix/share/applications/$id.desktop" ||
  fail "the launcher entry does not pass the file"
echo "installed ${#expected[@]} files; zelvo-cli list runs from $stage/elsewhere"
