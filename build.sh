#!/usr/bin/env bash
# KELD TARN: set-up, build, run and test.
#   ./build.sh run     install what is missing, build, start the standalone app
#   ./build.sh test    install what is missing, build, run every test (non-zero exit on failure)
#   ./build.sh build   install what is missing and build only
#   ./build.sh bench   build and run the benchmarks
#   ./build.sh shots   build and render the screenshot gallery (every view, both skins) into build/shots/
#   ./build.sh fuzz [seconds]  build the libFuzzer targets (clang, ASan + UBSan) in build-fuzz/ and
#                      run each for the given time (default 60); non-zero exit on any crash or report
#   ./build.sh tsan    build the soak tests and the tests of the threads' hand-offs under
#                      ThreadSanitizer in build-tsan/ and run them; non-zero exit on any report
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"
build_dir="${KELD_BUILD_DIR:-$here/build}"
jobs="$(nproc 2>/dev/null || echo 2)"

packages=(build-essential cmake ninja-build pkg-config juce-modules-source libgtest-dev libgmock-dev
          libbenchmark-dev xvfb xauth x11-utils npm libjack-jackd2-dev jackd2 xdotool)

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

fuzz_packages=(clang-14 libclang-rt-14-dev)

# What ./build.sh tsan builds and runs: the soak tests and every test in which two threads meet
# (the pending slot, the take queue, the end of a take while a block is in progress, the view
# snapshots, the processor's timer and the processor played on an audio thread while the message
# thread edits), and the test of the heap-call counter, which counts through the sanitizer's hooks
# there. Only these, so that CI's two cores compile JUCE under the sanitizer once and little else.
tsan_tests=(core_allocation_counter_test core_pending_slot_test processor_take_queue_test processor_take_stop_test
            processor_view_snapshot_test processor_processor_frame_test processor_threads_test tower_soak_test
            processor_processor_soak_test)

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

# Virtual displays for tests that open windows, one per job: CTest gives each such test one of
# them for itself (tests/CMakeLists.txt), since X keeps one keyboard focus, one pointer and one
# stacking order per display, and programs sharing one reach into each other's windows. On a bare
# X server (no window manager) JUCE only looks up WM_PROTOCOLS and the _NET_WM atoms, never
# creates them, and the first window, popup menu or dialog then dies with BadAtom; so they are
# interned first, and -noreset keeps them for the whole run (the server would forget them whenever
# its last client leaves).
display_atoms=(WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_CHANGE_STATE WM_STATE _NET_WM_PING
               _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO
               _NET_WM_STATE _NET_WM_STATE_HIDDEN _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_ABOVE)
xvfb_pids=()
xvfb_files=()

stop_virtual_displays() {
    if [ "${#xvfb_pids[@]}" -gt 0 ]; then
        kill "${xvfb_pids[@]}" 2>/dev/null || true
        wait "${xvfb_pids[@]}" 2>/dev/null || true
    fi
    if [ "${#xvfb_files[@]}" -gt 0 ]; then rm -f "${xvfb_files[@]}"; fi
    xvfb_pids=()
    xvfb_files=()
}

# Starts $1 displays and writes CTest's list of them (its "displays" resource, ids
# display_<number>) into the file named by display_spec.
start_virtual_displays() {
    local count="$1" i file number atom ids=()
    trap stop_virtual_displays EXIT
    for ((i = 0; i < count; i++)); do
        # Xvfb picks a free display itself and writes its number to fd 3.
        file="$(mktemp)"
        xvfb_files+=("$file")
        Xvfb -displayfd 3 -screen 0 1600x1200x24 -noreset -nolisten tcp 3>"$file" >/dev/null 2>&1 &
        xvfb_pids+=($!)
    done
    for ((i = 0; i < count; i++)); do
        file="${xvfb_files[$i]}"
        local tries=0
        until [ -s "$file" ] && xprop -display ":$(head -n 1 "$file")" -root >/dev/null 2>&1; do
            tries=$((tries + 1))
            if [ "$tries" -gt 100 ] || ! kill -0 "${xvfb_pids[$i]}" 2>/dev/null; then
                echo "!! a virtual display did not start" >&2
                exit 1
            fi
            sleep 0.1
        done
        number="$(head -n 1 "$file")"
        for atom in "${display_atoms[@]}"; do
            xprop -display ":$number" -root -f "$atom" 32a -set "$atom" "$atom"
        done
        ids+=("{\"id\": \"display_$number\", \"slots\": 1}")
    done
    display_spec="$(mktemp)"
    xvfb_files+=("$display_spec")
    local joined
    joined="$(IFS=,; echo "${ids[*]}")"
    echo "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"displays\": [$joined]}]}" >"$display_spec"
}

command="${1:-}"
case "$command" in
    run)
        install_missing_packages
        install_typefaces
        configure_and_build
        # Without a display the app opens no window, says so and plays until Ctrl+C (or SIGTERM).
        exec "$(app_binary)"
        ;;
    test)
        install_missing_packages
        install_typefaces
        configure_and_build
        # Some tests open windows: each gets a virtual display of its own. The others run with no
        # display at all, so none of them can reach the desktop this was started from.
        start_virtual_displays "$jobs"
        env -u DISPLAY ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 600 \
            --resource-spec-file "$display_spec"
        ;;
    build)
        install_missing_packages
        install_typefaces
        configure_and_build
        ;;
    shots)
        install_missing_packages
        install_typefaces
        configure_and_build
        # Headless on purpose: the gallery paints into images and opens no window.
        env -u DISPLAY "$build_dir/tests/keld_shots" "$build_dir/shots"
        ;;
    bench)
        install_missing_packages
        install_typefaces
        configure_and_build
        # The benchmarks that open a window do so on a virtual display of their own, never on the
        # desktop this was started from (without DISPLAY the framework would try display :0).
        start_virtual_displays 1
        bench_display=":$(head -n 1 "${xvfb_files[0]}")"
        for b in "$build_dir"/bench/*_bench; do
            [ -x "$b" ] || continue
            echo "== $(basename "$b")"
            DISPLAY="$bench_display" "$b" --benchmark_counters_tabular=true
        done
        stop_virtual_displays
        ;;
    tsan)
        install_missing_packages
        install_typefaces
        tsan_dir="${KELD_TSAN_BUILD_DIR:-$here/build-tsan}"
        sanitize="-fsanitize=thread -fno-omit-frame-pointer"
        if [ ! -f "$tsan_dir/CMakeCache.txt" ]; then
            generator=()
            if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
            cmake -S "$here" -B "$tsan_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
                -DKELD_BUILD_BENCH=OFF -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
                -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
        fi
        cmake --build "$tsan_dir" --parallel "$jobs" --target "${tsan_tests[@]}"
        export TSAN_OPTIONS="halt_on_error=0 exitcode=66 second_deadlock_stack=1"
        failed=()
        started=$SECONDS
        for name in "${tsan_tests[@]}"; do
            log="$tsan_dir/$name.log"
            echo "== $name"
            if ! "$tsan_dir/tests/$name" >"$log" 2>&1 || grep -q "WARNING: ThreadSanitizer" "$log"; then
                grep -A 40 "WARNING: ThreadSanitizer" "$log" | head -n 120 || tail -n 40 "$log"
                echo "!! $name failed: see $log"
                failed+=("$name")
            else
                grep -E '^\[ (COUNTER | PASSED ) \]' "$log" || true
            fi
        done
        if [ "${#failed[@]}" -gt 0 ]; then
            echo "== ThreadSanitizer found faults in: ${failed[*]}"
            exit 1
        fi
        echo "== tsan: ${#tsan_tests[@]} programs, $((SECONDS - started)) s, no report"
        ;;
    fuzz)
        seconds="${2:-60}"
        packages+=("${fuzz_packages[@]}")
        install_missing_packages
        install_typefaces
        fuzz_dir="${KELD_FUZZ_BUILD_DIR:-$here/build-fuzz}"
        fuzz_jobs="${KELD_FUZZ_JOBS:-$jobs}"
        sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -Wno-unknown-warning-option"
        if [ ! -f "$fuzz_dir/CMakeCache.txt" ]; then
            generator=()
            if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
            CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$fuzz_dir" "${generator[@]}" \
                -DCMAKE_BUILD_TYPE=RelWithDebInfo \
                -DKELD_BUILD_FUZZ=ON -DKELD_BUILD_TESTS=OFF -DKELD_BUILD_BENCH=OFF \
                -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize"
        fi
        cmake --build "$fuzz_dir" --target keld_fuzz_all --parallel "$fuzz_jobs"
        # Nothing a run does may touch the user's own files.
        fuzz_home="$(mktemp -d "${TMPDIR:-/tmp}/keld-fuzz-home-XXXXXX")"
        trap 'rm -rf "$fuzz_home"' EXIT
        export HOME="$fuzz_home" TMPDIR="$fuzz_home" XDG_CONFIG_HOME="$fuzz_home/.config" XDG_MUSIC_DIR="$fuzz_home/Music"
        export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:allocator_may_return_null=1"
        export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
        failed=()
        ran=0
        started=$SECONDS
        for target in "$fuzz_dir"/fuzz/fuzz_*; do
            [ -x "$target" ] || continue
            name="$(basename "$target")"
            corpus="$fuzz_dir/corpus/$name"
            artifacts="$fuzz_dir/artifacts/$name"
            mkdir -p "$corpus" "$artifacts"
            # Each program writes its own seed corpus (made in code) and exits.
            KELD_FUZZ_WRITE_SEEDS="$corpus" "$target" >/dev/null
            echo "== $name: ${seconds} s"
            ran=$((ran + 1))
            if ! "$target" "$corpus" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
                    -artifact_prefix="$artifacts/" -print_final_stats=1 >"$fuzz_dir/$name.log" 2>&1 \
                    || grep -q -E 'runtime error:|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer' "$fuzz_dir/$name.log"; then
                tail -n 60 "$fuzz_dir/$name.log"
                echo "!! $name failed: see $fuzz_dir/$name.log and $artifacts/"
                failed+=("$name")
            else
                grep -E '^(stat::number_of_executed_units|Done)' "$fuzz_dir/$name.log" || true
            fi
        done
        if [ "$ran" -eq 0 ]; then
            echo "== no fuzz program was built"
            exit 1
        fi
        if [ "${#failed[@]}" -gt 0 ]; then
            echo "== fuzzing found faults in: ${failed[*]}"
            exit 1
        fi
        echo "== fuzzing: $ran programs, $((SECONDS - started)) s, no crash and no sanitizer report"
        ;;
    *)
        echo "usage: ./build.sh run | test | build | bench | shots | tsan | fuzz [seconds]" >&2
        exit 2
        ;;
esac
