# Sourced by tools/install.sh, tools/test.sh and tools/bench.sh: the one Release build folder they
# share, and the options each of them sets on every configure, so that whichever runs first the
# others reuse its build instead of finding a cache configured differently. Warnings in our own
# code stop the build.
#   MIROVEL_BUILD_DIR             build folder (default: build)
#   MIROVEL_WARNINGS_AS_ERRORS    ON or OFF (default: ON; OFF for a compiler newer than Debian 12's)

mirovel_build_dir="${MIROVEL_BUILD_DIR:-build}"

configure_release_build() {
    cmake -S . -B "$mirovel_build_dir" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release \
        -DMIROVEL_BUILD_PLUGIN_FORMATS=ON \
        -DMIROVEL_BUILD_TESTS=ON \
        -DMIROVEL_BUILD_BENCHMARKS=ON \
        -DMIROVEL_BUILD_TOOLS=OFF \
        -DMIROVEL_BUILD_FUZZERS=OFF \
        -DMIROVEL_SANITIZERS= \
        -DMIROVEL_WARNINGS_AS_ERRORS="${MIROVEL_WARNINGS_AS_ERRORS:-ON}"
}
