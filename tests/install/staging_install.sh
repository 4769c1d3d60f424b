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
  share/man/man1/zelvo.1.gz share/man/man1/zelvo-cli.1.gz share/doc/zelvo/README.md
  share/doc/zelvo/docs/architecture.md share/doc/zelvo/docs/screenshot.png)
[ -x "$build/bin/zelvo" ] && expected+=(bin/zelvo)
for png in "$source"/data/icons/*x*/$id.png; do
  expected+=("share/icons/hicolor/$(basename "$(dirname "$png")")/apps/$id.png")
done
for picture in "$source"/assets/pictures/*.diagram; do
  expected+=("share/zelvo/$(basename "${picture%.diagram}").bmp")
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
installed=$(cd "$prefix" && find . -type f | wc -l)
[ "$installed" -eq "${#expected[@]}" ] ||
  fail "installed $installed files, expected ${#expected[@]}: $(cd "$prefix" && find . -type f | sort)"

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
for page in zelvo zelvo-cli; do
  MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" | grep -q "^NAME" || fail "$page.1.gz"
done

# The file type is known once the MIME database is rebuilt, as the package's trigger does.
update-mime-database "$prefix/share/mime"
grep -qx "50:application/x-zelvo-workbench:\*.zvf" "$prefix/share/mime/globs2" ||
  fail "*.zvf is not a Zelvo workbench: $(grep zvf "$prefix/share/mime/globs2" || true)"
grep -qx "MimeType=application/x-zelvo-workbench;" "$prefix/share/applications/$id.desktop" ||
  fail "the launcher entry does not open workbench files"
grep -q "^Exec=zelvo %f$" "$prefix/share/applications/$id.desktop" ||
  fail "the launcher entry does not pass the file"
echo "installed ${#expected[@]} files; zelvo-cli list runs from $stage/elsewhere"
