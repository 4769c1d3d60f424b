#!/usr/bin/env bash
# The launcher entry and the software centre's description pass Debian's validators.
# Usage: desktop_files.sh DESKTOP_FILE METAINFO_FILE VERSION
set -euo pipefail
desktop="$1" metainfo="$2" version="$3"
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
# Hints (such as two main categories, which is meant) are fine; errors and warnings are not.
if grep -Eq ': (error|warning):' <<< "$out"; then fail "desktop-file-validate: $out"; fi
grep -qx "Categories=Education;Science;Engineering;" "$desktop" || fail "categories"

out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli: $out"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
grep -q "<image type=\"source\"" "$metainfo" || fail "metainfo has no screenshot"
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "metainfo has no licence"
echo "both validators pass"
