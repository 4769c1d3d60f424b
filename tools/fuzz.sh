#!/usr/bin/env bash
# Builds the workbench-file fuzzer with clang and runs it for a bounded time (default 60 s) on
# a copy of the committed corpus. Exits non-zero when the fuzzer finds a crash.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
"$root/tools/install-deps.sh"
CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DZELVO_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build-fuzz" --target zelvo_fuzz_workbench
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root"/tests/fuzz/corpus/* "$work/"
cd "$root/build-fuzz"
"$root/build-fuzz/bin/zelvo_fuzz_workbench" -max_total_time="$seconds" -max_len=4096 \
  -timeout=10 -print_final_stats=1 "$work"
