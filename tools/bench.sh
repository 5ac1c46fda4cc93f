#!/usr/bin/env bash
# Builds Release, runs every benchmark (5 repetitions, medians) and rewrites the figures table in
# bench/README.md. Extra arguments go to the benchmark executable; with a --benchmark_filter the
# table of that partial run is printed instead of written into the README.
#   MIROVEL_BUILD_DIR  build folder (default: build, shared with tools/test.sh)
#   MIROVEL_JOBS       build jobs (default: all CPUs)
#   MIROVEL_BENCH_CPU  CPU to pin the run to with taskset (default: no pinning)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/build-settings.sh

build_dir="$mirovel_build_dir"
configure_release_build
cmake --build "$build_dir" --target mirovel_bench --parallel "${MIROVEL_JOBS:-$(nproc)}"

runner=()
if [ -n "${MIROVEL_BENCH_CPU:-}" ]; then runner=(taskset -c "$MIROVEL_BENCH_CPU"); fi

results="$build_dir/bench/results.json"
"${runner[@]}" "$build_dir/bench/mirovel_bench" \
    --benchmark_repetitions=5 --benchmark_min_time=0.2 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$results" --benchmark_out_format=json "$@"

partial=false
for argument in "$@"; do
    case "$argument" in --benchmark_filter=*) partial=true ;; esac
done

commit="$(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
if [ -n "$(git status --porcelain -- source bench 2>/dev/null)" ]; then commit="$commit with local changes"; fi
export MIROVEL_BENCH_COMMIT="$commit"

if $partial; then
    python3 tools/bench_table.py "$results"
else
    python3 tools/bench_table.py "$results" bench/README.md
    echo "bench/README.md: figures table rewritten from $results"
fi
