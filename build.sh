#!/usr/bin/env bash
# KELD TARN: set-up, build, run and test.
#   ./build.sh run     install what is missing, build, start the standalone app
#   ./build.sh test    install what is missing, build, run every test (non-zero exit on failure)
#   ./build.sh build   install what is missing and build only
#   ./build.sh bench   build and run the benchmarks
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"
build_dir="${KELD_BUILD_DIR:-$here/build}"
jobs="$(nproc 2>/dev/null || echo 2)"

packages=(build-essential cmake ninja-build pkg-config juce-modules-source libgtest-dev libgmock-dev
          libbenchmark-dev xvfb xauth npm)

install_missing_packages() {
    local missing=()
    for p in "${packages[@]}"; do
        if ! dpkg -s "$p" >/dev/null 2>&1 || ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
            # npm may come with a Node.js that is not Debian's; a working npm is enough.
            if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
            missing+=("$p")
        fi
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "== installing: ${missing[*]}"
        local sudo=""
        if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
        $sudo apt-get update
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

install_typefaces() {
    local saira="node_modules/@expo-google-fonts/saira-condensed/600SemiBold/SairaCondensed_600SemiBold.ttf"
    local syncopate="node_modules/@expo-google-fonts/syncopate/700Bold/Syncopate_700Bold.ttf"
    if [ ! -f "$saira" ] || [ ! -f "$syncopate" ]; then
        echo "== installing the typefaces (npm ci)"
        npm ci --no-audit --no-fund --ignore-scripts
    fi
}

configure_and_build() {
    local generator=()
    if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
    if [ ! -f "$build_dir/CMakeCache.txt" ]; then
        cmake -S "$here" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release
    fi
    cmake --build "$build_dir" --parallel "$jobs"
}

app_binary() { echo "$build_dir/app/KELD TARN"; }

command="${1:-}"
case "$command" in
    run)
        install_missing_packages
        install_typefaces
        configure_and_build
        if [ -x "$(app_binary)" ]; then
            exec "$(app_binary)"
        else
            echo "Built. The standalone app is not part of the build yet, so there is nothing to start."
        fi
        ;;
    test)
        install_missing_packages
        install_typefaces
        configure_and_build
        # Some tests open windows: give them a virtual display.
        xvfb-run -a -s "-screen 0 1600x1200x24" \
            ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 600
        ;;
    build)
        install_missing_packages
        install_typefaces
        configure_and_build
        ;;
    bench)
        install_missing_packages
        install_typefaces
        configure_and_build
        for b in "$build_dir"/bench/*_bench; do
            [ -x "$b" ] || continue
            echo "== $(basename "$b")"
            "$b" --benchmark_counters_tabular=true
        done
        ;;
    *)
        echo "usage: ./build.sh run | test | build | bench" >&2
        exit 2
        ;;
esac
