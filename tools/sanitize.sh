#!/usr/bin/env bash
# Proves that bad input and hostile hosts cannot crash the plug-in's code, with Debian's clang 14
# and its sanitizer runtimes (tools/install-deps.sh installs both):
#   asan  the whole test suite built with AddressSanitizer + UndefinedBehaviorSanitizer
#   tsan  the concurrency tests built with ThreadSanitizer
#   fuzz  each libFuzzer target (fuzz/) for MIROVEL_FUZZ_SECONDS, from its seed corpus
# Every sanitizer report aborts its run, and any failure fails the script.
#
#   tools/sanitize.sh              all three, in that order
#   tools/sanitize.sh tsan fuzz    only the named ones
#
# Only the shared code, the tests and the fuzz targets are built (no plug-in formats, no
# benchmarks), in build-asan/ (tests and fuzz targets) and build-tsan/, with warnings as errors.
#
# Concurrency tests are those whose suite or test name contains "Concurren" ("...Concurrent...",
# "...Concurrency..."): name a new one that way and it runs under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="$(nproc)"
fuzz_seconds="${MIROVEL_FUZZ_SECONDS:-90}"
concurrency_tests='Concurren'

# Abort on the first report with an exit code that says which sanitizer spoke.
export ASAN_OPTIONS="halt_on_error=1:exitcode=86:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=87"
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1"

# The stress test's length: a quarter of a Release run keeps it to seconds under the sanitizers.
export MIROVEL_STRESS_SCALE="${MIROVEL_STRESS_SCALE:-0.25}"

configure() {
    local dir="$1"
    shift
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" \
        -DMIROVEL_BUILD_PLUGIN_FORMATS=OFF \
        -DMIROVEL_BUILD_BENCHMARKS=OFF \
        -DMIROVEL_WARNINGS_AS_ERRORS=ON \
        "$@"
}

configure_asan() {
    configure build-asan -DMIROVEL_SANITIZERS=address,undefined \
        -DMIROVEL_BUILD_FUZZERS=ON -DMIROVEL_FUZZ_SECONDS="$fuzz_seconds"
    cmake --build build-asan --parallel "$jobs"
}

run_asan() {
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer: test suite"
    configure_asan
    ctest --test-dir build-asan --label-exclude fuzz --output-on-failure --no-tests=error --parallel "$jobs"
}

run_tsan() {
    echo "== ThreadSanitizer: concurrency tests"
    configure build-tsan -DMIROVEL_SANITIZERS=thread
    cmake --build build-tsan --target mirovel_tests --parallel "$jobs"

    # ThreadSanitizer maps its shadow memory at fixed addresses, which clang 14's runtime cannot
    # do under the wider address randomisation of newer kernels; without randomisation it always
    # can. Where personality changes are not allowed, run as is.
    local launcher=()
    if setarch "$(uname -m)" -R true 2>/dev/null; then
        launcher=(setarch "$(uname -m)" -R)
    fi

    "${launcher[@]}" ctest --test-dir build-tsan --tests-regex "$concurrency_tests" \
        --output-on-failure --no-tests=error --parallel "$jobs"
}

run_fuzz() {
    echo "== libFuzzer: ${fuzz_seconds} s per target"
    [ -f build-asan/CMakeCache.txt ] && [ -x build-asan/fuzz/fuzz_session_state ] || configure_asan
    # The run time is fixed at configure time; keep it in step with this run's setting.
    cmake -S . -B build-asan -DMIROVEL_FUZZ_SECONDS="$fuzz_seconds" > /dev/null
    cmake --build build-asan --parallel "$jobs"
    ctest --test-dir build-asan --label-regex fuzz --output-on-failure --no-tests=error --parallel "$jobs"
}

stages=("$@")
if [ ${#stages[@]} -eq 0 ]; then
    stages=(asan tsan fuzz)
fi

for stage in "${stages[@]}"; do
    case "$stage" in
        asan) run_asan ;;
        tsan) run_tsan ;;
        fuzz) run_fuzz ;;
        *) echo "unknown stage '$stage' (asan, tsan, fuzz)" >&2; exit 2 ;;
    esac
done
