#!/usr/bin/env bash
# Runs the end-to-end drive of the window (e2e_window_drive) several times in a row on two cores that
# other processes keep busy, the way a loaded two-core CI machine runs it, and says how many runs
# passed. Not part of CI: a proof by hand that the drive does not depend on an idle machine.
#
#   tests/e2e/repeat_busy.sh [runs] [build folder]       (defaults: 20 runs, build/)
#
# KELD_E2E_CORES  the cores the drive, its display, its JACK server and the app are pinned to ("0,1")
# KELD_E2E_BUSY   how many busy loops share those cores with it (3)
# The log of every run that failed is kept in a folder the script names at the end. Everything the
# script started (the busy loops, a drive still running) is ended when it stops, also on Ctrl+C.
set -uo pipefail

runs="${1:-20}"
build="${2:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build}"
cores="${KELD_E2E_CORES:-0,1}"
busy="${KELD_E2E_BUSY:-3}"
drive="$build/tests/e2e_window_drive"

if [[ ! -x "$drive" ]]; then
    echo "no drive at $drive: build the target e2e_window_drive first" >&2
    exit 2
fi
command -v taskset > /dev/null || { echo "taskset is missing (util-linux)" >&2; exit 2; }

logs="$(mktemp -d /tmp/keld-e2e-busy.XXXXXX)"
drivePid=""

# shellcheck source=../busy_loops.sh
source "$(dirname "${BASH_SOURCE[0]}")/../busy_loops.sh"

cleanUp()
{
    # The drive ends what it started (display, JACK server, app) when it is asked to end.
    if [[ -n "$drivePid" ]] && kill -0 "$drivePid" 2> /dev/null; then
        kill -TERM "$drivePid" 2> /dev/null
        wait "$drivePid" 2> /dev/null
    fi
    stop_busy_loops
}
trap cleanUp EXIT
trap 'exit 130' INT TERM HUP

start_busy_loops "$cores" "$busy"
echo "drive pinned to cores $cores with $busy busy loops (pids ${busy_pids[*]}); $runs runs; logs in $logs"

passed=0
failed=0
for ((run = 1; run <= runs; ++run)); do
    log="$logs/run-$run.log"
    start=$SECONDS
    taskset -c "$cores" "$drive" > "$log" 2>&1 &
    drivePid=$!
    wait "$drivePid"
    status=$?
    drivePid=""
    if [[ $status -eq 0 ]]; then
        passed=$((passed + 1))
        echo "run $run: passed ($((SECONDS - start)) s)"
        rm -f "$log"
    else
        failed=$((failed + 1))
        echo "run $run: FAILED ($((SECONDS - start)) s, exit $status): $(grep -m1 '^FAILED' "$log" || tail -n1 "$log")"
        echo "         step: $(grep '^\[' "$log" | tail -n1)"
    fi
done

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]] && rmdir "$logs" 2> /dev/null
[[ $failed -eq 0 ]]
