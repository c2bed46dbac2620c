#!/usr/bin/env bash
# Entry point for the two everyday jobs:
#   ./dev.sh demo   build kivimg and render the demo gallery
#   ./dev.sh test   build, run the unit tests (GCC and clang), clang-tidy, the sanitizer
#                   build and the install check; warnings are errors here
#   ./dev.sh tidy   run clang-tidy (.clang-tidy) over the library and the tool
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD="${KIV_BUILD_DIR:-$ROOT/build}"
JOBS="${KIV_JOBS:-$(nproc 2>/dev/null || echo 2)}"
PACKAGES=(cmake ninja-build g++ clang clang-tidy pkg-config libgtest-dev libgmock-dev
          libbenchmark-dev libpng-dev libgif-dev)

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

configure_and_build() {  # dir, extra cmake args...
    local dir="$1"; shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

run_demo() {
    configure_and_build "$BUILD" -DCMAKE_BUILD_TYPE=Release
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
    test) ensure_packages; run_tests ;;
    tidy) ensure_packages; run_tidy ;;
    *) echo "usage: ./dev.sh demo | test | tidy" >&2; exit 2 ;;
esac
