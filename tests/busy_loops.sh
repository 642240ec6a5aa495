# Busy loops for the scripts that run tests on loaded cores; sourced by them, not run.
#   start_busy_loops CORES COUNT   starts COUNT endless loops pinned to CORES (their pids: busy_pids)
#   stop_busy_loops                ends them and waits until they have gone
busy_pids=()

start_busy_loops()
{
    local i
    for ((i = 0; i < $2; ++i)); do
        taskset -c "$1" sh -c 'while :; do :; done' &
        busy_pids+=("$!")
    done
}

stop_busy_loops()
{
    local pid
    for pid in "${busy_pids[@]}"; do
        kill -TERM "$pid" 2> /dev/null
    done
    for pid in "${busy_pids[@]}"; do
        wait "$pid" 2> /dev/null
    done
    busy_pids=()
}
