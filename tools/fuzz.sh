#!/usr/bin/env bash
# Builds the fuzzers with clang and runs them for a bounded time on a copy of the committed
# corpora: the workbench-file fuzzer for SECONDS (default 60) on CORES processes (default half
# the machine), then the model-file fuzzer for half of that, and the number-text, sweep
# command-line and workbench-run fuzzers for a sixth each. Exits non-zero when a fuzzer finds a
# fault; its input is left in build-fuzz/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
cores="${2:-$(( $(nproc) / 2 ))}"
(( cores >= 1 )) || cores=1
"$root/tools/install-deps.sh"
CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DZELVO_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build-fuzz" --target zelvo_fuzz_workbench zelvo_fuzz_numbers \
  zelvo_fuzz_modelfile zelvo_fuzz_sweep_args zelvo_fuzz_workbench_run
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/workbench" "$work/numbers" "$work/models" "$work/commandlines" "$work/runs"
cp "$root"/tests/fuzz/corpus/* "$work/workbench/"
cp "$root"/tests/fuzz/corpus/* "$work/runs/"
cp "$root"/tests/fuzz/numbers/* "$work/numbers/"
cp "$root"/tests/fuzz/models/* "$work/models/"
cp "$root"/tests/fuzz/commandlines/* "$work/commandlines/"
cd "$root/build-fuzz"
status=0
# Runs one fuzzer on its corpus; the workers' logs are summarised before the next one.
fuzz() {
  local name="$1" corpus="$2" time="$3" len="$4"
  shift 4
  rm -f fuzz-*.log
  "$root/build-fuzz/bin/$name" -max_total_time="$time" -max_len="$len" -len_control=0 -timeout=10 \
    -print_final_stats=1 -jobs="$cores" -workers="$cores" "$@" "$corpus" >/dev/null 2>&1 || status=1
  for log in fuzz-*.log; do
    [[ -f "$log" ]] || continue
    grep -E "DONE|number_of_executed_units|inline 8-bit counters|ERROR|fault|inconsistent|SUMMARY|Test unit written" \
      "$log" | sed "s/^/$name $log: /" || true
  done
}
# A record is at most a few kB; 64 kB, offered from the start, leaves room for several records
# of every instrument.
fuzz zelvo_fuzz_workbench "$work/workbench" "$seconds" 65536
# The example model is under 3 kB; 16 kB leaves room for a few more blocks of every kind.
fuzz zelvo_fuzz_modelfile "$work/models" "$(( seconds / 2 + 1 ))" 16384 \
  -dict="$root/tests/fuzz/modelfile.dict"
fuzz zelvo_fuzz_numbers "$work/numbers" "$(( seconds / 6 + 1 ))" 256
# A command line is a few short arguments; a point count over 16 is skipped, not run.
fuzz zelvo_fuzz_sweep_args "$work/commandlines" "$(( seconds / 6 + 1 ))" 512
# Each input runs 10 ms of simulated time: a run that never ends is the timeout's to find.
fuzz zelvo_fuzz_workbench_run "$work/runs" "$(( seconds / 6 + 1 ))" 65536
echo "corpus: $(ls "$work/workbench" | wc -l) workbench inputs, $(ls "$work/models" | wc -l)" \
  "model inputs, $(ls "$work/numbers" | wc -l) number inputs, $(ls "$work/commandlines" | wc -l)" \
  "command lines, $(ls "$work/runs" | wc -l) runs"
exit "$status"
