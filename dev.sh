#!/usr/bin/env bash
# Entry point for the two everyday jobs:
#   ./dev.sh demo   build kivimg and render the demo gallery
#   ./dev.sh test   build, run the unit tests (GCC and clang), clang-tidy, the sanitizer
#                   build and the install check, then each fuzz target for a few seconds
#                   (when clang has libFuzzer's runtime); warnings are errors here
#   ./dev.sh fuzz   only the fuzz targets; KIV_FUZZ_SECONDS (default 45) is the time for
#                   all of them together
#   ./dev.sh tidy   run clang-tidy (.clang-tidy) over the library and the tool
# KIV_JOBS limits the parallel build and test jobs (default: every processor).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD="${KIV_BUILD_DIR:-$ROOT/build}"
JOBS="${KIV_JOBS:-$(nproc 2>/dev/null || echo 2)}"
FUZZ_SECONDS="${KIV_FUZZ_SECONDS:-45}"
PACKAGES=(cmake ninja-build g++ clang clang-tidy pkg-config libgtest-dev libgmock-dev
          libbenchmark-dev libpng-dev libgif-dev libjpeg-dev libtiff-dev libwebp-dev libtsan2)
# For the fuzz targets only: without them the fuzzing step is skipped.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# For the demo gallery's browser test only: without it that test is skipped.
BROWSER_PACKAGES=(chromium)

ensure_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing build packages: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq "${missing[@]}" >/dev/null
    else
        echo "Missing build packages. Install them with:"
        echo "  sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
}

# True when clang++ links a libFuzzer target with the sanitizers.
have_libfuzzer() {
    command -v clang++ >/dev/null 2>&1 || return 1
    local probe status=0
    probe="$(mktemp -d)"
    printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
        >"$probe/probe.cpp"
    clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 ||
        status=1
    rm -rf "$probe"
    return $status
}

ensure_fuzz_tools() {
    have_libfuzzer && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing fuzzing packages: ${FUZZ_PACKAGES[*]}"
        export DEBIAN_FRONTEND=noninteractive
        { apt-get update -qq && apt-get install -y -qq "${FUZZ_PACKAGES[@]}"; } >/dev/null 2>&1 || true
    fi
    have_libfuzzer
}

# Installs the browser the gallery test opens its pages in, when root and missing; a
# failure only leaves that test skipped.
ensure_browser() {
    command -v chromium >/dev/null 2>&1 && return 0
    [ "$(id -u)" -eq 0 ] || return 0
    echo "Installing the gallery test's browser: ${BROWSER_PACKAGES[*]}"
    export DEBIAN_FRONTEND=noninteractive
    { apt-get update -qq && apt-get install -y -qq "${BROWSER_PACKAGES[@]}"; } >/dev/null 2>&1 || true
}

configure_and_build() {  # dir, extra cmake args...
    local dir="$1"; shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

run_demo() {
    configure_and_build "$BUILD" -DCMAKE_BUILD_TYPE=Release
    # Without arguments the gallery's transitions run between two sample photographs
    # when they are there.
    local photos="$ROOT/../shared/images"
    if [ $# -eq 0 ] && [ -f "$photos/astronaut.png" ] && [ -f "$photos/camera.png" ]; then
        set -- --to "$photos/camera.png" "$photos/astronaut.png"
    fi
    "$BUILD/tools/kivimg/kivimg" demo --out "$BUILD/demo" "$@"
}

run_tests() {
    configure_and_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKIV_WERROR=ON
    ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"

    echo "== clang =="
    CC=clang CXX=clang++ configure_and_build "$BUILD-clang" -DCMAKE_BUILD_TYPE=Release \
        -DKIV_WERROR=ON -DKIV_BUILD_BENCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
    ctest --test-dir "$BUILD-clang" --output-on-failure -j "$JOBS"
    echo "== clang-tidy =="
    tidy_sources

    echo "== AddressSanitizer + UndefinedBehaviorSanitizer =="
    configure_and_build "$BUILD-sanitize" -DCMAKE_BUILD_TYPE=Debug -DKIV_SANITIZE=ON \
        -DKIV_WERROR=ON -DKIV_BUILD_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$BUILD-sanitize" --output-on-failure -j "$JOBS"

    echo "== ThreadSanitizer =="
    # GCC's sanitizer runtime is a shared library, so the out-of-memory tests can still
    # replace operator new.
    # Only the programs holding the thread tests are built, and only those tests run: they
    # drive every parallel family at several thread counts, which is what this stage checks.
    cmake -S "$ROOT" -B "$BUILD-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIV_SANITIZE=thread \
        -DKIV_WERROR=ON -DKIV_BUILD_BENCH=OFF >/dev/null
    cmake --build "$BUILD-tsan" -j "$JOBS" --target kiv_tests_common kiv_tests_filters kiv_tests_image \
        kiv_tests_selection kiv_tests_quantize
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        ctest --test-dir "$BUILD-tsan" --output-on-failure -j "$JOBS" -R '^(WorkPool|ThreadCount|DiffusionOnEveryThread)'

    echo "== installed package: static and shared =="
    for shared in OFF ON; do
        local lib="$BUILD-install-$shared" prefix="$BUILD-install-$shared/prefix"
        rm -rf "$prefix"
        configure_and_build "$lib" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=$shared \
            -DKIV_WERROR=ON -DKIV_BUILD_TESTS=OFF -DKIV_BUILD_BENCH=OFF -DKIV_BUILD_TOOLS=OFF \
            -DCMAKE_INSTALL_PREFIX="$prefix"
        cmake --install "$lib" >/dev/null
        cmake -S "$ROOT/examples/consumer" -B "$lib/consumer" -G Ninja \
            -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
        cmake --build "$lib/consumer"
        LD_LIBRARY_PATH="$prefix/lib" "$lib/consumer/consumer"
        PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --exists KivImageTransform
    done

    echo "== ThreadSanitizer: compositing, converters and gradients =="
    # The thread sweeps of the compositing toolkit, the depth converters and the shaped
    # gradients, in the ThreadSanitizer build configured above.
    cmake --build "$BUILD-tsan" -j "$JOBS" --target kiv_tests_dib32 kiv_tests_convert kiv_tests_gradients
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        ctest --test-dir "$BUILD-tsan" --output-on-failure -j "$JOBS" \
        -R '^(Dib32Threads|ConvertThreads|GradientThreads)\.'
}

# Runs every fuzz target for its share of FUZZ_SECONDS from its seeds and past
# findings, in a scratch corpus (the committed ones are left as they are). A finding
# stops the run with the input's path.
run_fuzz() {
    echo "== fuzz targets =="
    if ! ensure_fuzz_tools; then
        echo "fuzz targets skipped: clang with libFuzzer not found (Debian: ${FUZZ_PACKAGES[*]})"
        return 0
    fi
    local dir="$BUILD-fuzz"
    configure_and_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DKIV_WERROR=ON -DKIV_BUILD_FUZZ=ON -DKIV_BUILD_TESTS=OFF \
        -DKIV_BUILD_BENCH=OFF
    local targets=("$dir"/fuzz/kiv_fuzz_*)
    local seconds=$((FUZZ_SECONDS / ${#targets[@]}))
    [ "$seconds" -ge 3 ] || seconds=3
    for target in "${targets[@]}"; do
        local name="${target##*/kiv_fuzz_}" work="$dir/fuzz-runs/${target##*/kiv_fuzz_}" inputs=()
        rm -rf "$work"
        mkdir -p "$work/corpus"
        for d in "$ROOT/fuzz/corpus/$name" "$ROOT/fuzz/regressions/$name"; do
            [ -d "$d" ] && inputs+=("$d")
        done
        if ! "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
            -artifact_prefix="$work/" "$work/corpus" "${inputs[@]}" >"$work/log" 2>&1; then
            tail -n 40 "$work/log"
            echo "fuzz target $name found a fault: the input is in $work/; add it to fuzz/regressions/$name/"
            return 1
        fi
        echo "$name: $(awk '/^stat::number_of_executed_units/ {print $2}' "$work/log") runs in ${seconds} s," \
            "$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$work/log" | tail -n 1)"
    done
}

tidy_sources() {  # over the clang build's compile commands, which clang-tidy understands
    find "$ROOT/src" "$ROOT/tools" "$ROOT/KivVectorRender/src" -name '*.cpp' -print0 |
        xargs -0 -n 8 -P "$JOBS" clang-tidy -p "$BUILD-clang" --quiet --warnings-as-errors='*' \
        2> >(grep -v '^[0-9]* warnings\? generated\.$' >&2)
}

run_tidy() {
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD-clang" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DKIV_BUILD_BENCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
    tidy_sources
}

case "${1:-}" in
    demo) shift; ensure_packages; run_demo "$@" ;;
    test) ensure_packages; ensure_browser; run_tests; run_fuzz ;;
    fuzz) ensure_packages; run_fuzz ;;
    tidy) ensure_packages; run_tidy ;;
    *) echo "usage: ./dev.sh demo | test | fuzz | tidy" >&2; exit 2 ;;
esac
