#!/usr/bin/env bash
# The whole program as a user starts it, beside a bare Qt Widgets main window of the same size (bench_bare_window)
# in the same run, on an X server of its own:
#   - the time from starting the program to its first window mapped on the X server, timed from outside by
#     bench_first_map for both programs alike, and the CPU time the program had used by then (steadier than the
#     clock on a machine busy with other work);
#   - the resident memory (RSS, and PSS) 10 s after the client's start-up login against kestrel-sim with a saved
#     login, and 10 s after the bare window is shown.
# The two programs take turns, the order swapped every round, and each figure is the median of the rounds, so
# a machine busy with other work weighs on both alike. Prints every figure and the ratio client / bare window.
#
# Every start is a warm one, as a program started again the same day is: before it, the files the same program
# had mapped at its previous start (libraries, plugins, fonts) are read into the page cache, and a first round
# that is not counted gives each program such a start. A kernel that drops file pages unused for a moment would
# otherwise make the program read back from the disk a different share of its files each time, and the figure
# would be how much of them the disk had to give, not what the program does. The pages each start still had to
# wait for the disk for (major page faults) are printed beside its figures.
#
#   startup_memory.sh <build folder> [rounds]
#
# Needs Xvfb, xdpyinfo and secret-tool; runs itself inside scripts/with-test-services for the secret store. Set
# BENCH_DISPLAY to a display number to use instead of the first free one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/lib/kestrel-sim.sh
. "$here/../scripts/lib/kestrel-sim.sh"
if [ -z "${TESSELA_SERVICES_STARTED:-}" ]; then
    exec "$here/../scripts/with-test-services" "$0" "$@"
fi
[ $# -ge 1 ] || { echo "usage: $0 <build folder> [rounds]" >&2; exit 2; }
build=$(cd "$1" && pwd)
rounds=${2:-5}
settle=10
tel=0312345678
program=$build/src/tessela
bare=$build/bench/bench_bare_window
first_map=$build/bench/bench_first_map
for file in "$program" "$bare" "$first_map" "$build/tools/kestrel-sim/kestrel-sim"; do
    [ -x "$file" ] || { echo "missing $file: build tessela, kestrel-sim, bench_bare_window and bench_first_map" >&2; exit 2; }
done
[ -n "${TESSELA_SECRET_STORE:-}" ] || { echo "no secret store (gnome-keyring, dbus) for the saved login" >&2; exit 2; }

work=$(mktemp -d)
# A desktop session's runtime folder (/run/user/<uid>) lives in memory, where the single-instance lock's flush to
# disk costs nothing; a runtime folder on this disk would charge the client for one that no user pays.
runtime=$work
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    runtime=$(mktemp -d -p /dev/shm)
fi
pids=()
current=
cleanup() {
    local pid
    # The program being measured when a round failed (started by bench_first_map, so not a child of ours).
    [ -n "$current" ] && kill "$current" 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work" "$runtime"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# ---- The X server and the service ----------------------------------------------------------------------------
if [ -n "${BENCH_DISPLAY:-}" ]; then
    Xvfb ":$BENCH_DISPLAY" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
    pids+=($!)
    display=$BENCH_DISPLAY
else
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    display=$(cat "$work/display")
fi
export DISPLAY=":$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"
export QT_QPA_PLATFORM=xcb

mkdir "$work/sim"
"$build/tools/kestrel-sim/kestrel-sim" --demo --demo-tel "$tel" --demo-password demo --demo-interval 3600 \
    --state-dir "$work/sim" >"$work/sim.env" 2>"$work/sim.log" &
pids+=($!)
kestrel_sim_ready "$work/sim.env" || fail "kestrel-sim did not start"
kestrel_sim_use "$work/sim.env"
printf demo | secret-tool store --label=Tessela server "Tessela for Kestrel" user "$tel" type plaintext ||
    fail "the saved password could not be stored"

# ---- One start of each program -------------------------------------------------------------------------------
# The runtime folder of a start of the client.
runtime_of() { echo "$runtime/runtime.$(basename "$1")"; }

# Every start of the client is a user's first: fresh folders with only the saved login in them.
fresh_user() {
    local run=$1
    mkdir -p "$run"/{home,config/NORVALE,data,state,cache,machine,program,tmp}
    mkdir -m 0700 "$(runtime_of "$run")"
    cp -r "$build/src/sound" "$run/program/"
    printf '[General]\nKsalikFlg=1\nBody=%s\n' '1010000000000~vnxceM7eg6' >"$run/config/NORVALE/KESTREL.ini"
}

# "<rss kB> <pss kB>" of a process.
memory_of() {
    local pid=$1 rss pss
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
    echo "$rss $pss"
}

stop() {
    local pid=$1
    current=
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
}

# The regular files a program has mapped, kept for the warming of its next start (the ones gone by then are
# skipped there).
remember_files() {
    local name=$1 pid=$2
    awk '$6 ~ /^\// {print $6}' "/proc/$pid/maps" | sort -u >"$work/files.$name"
}

# Reads into the page cache the files the program had mapped at its previous start.
warm() {
    local name=$1 file
    [ -f "$work/files.$name" ] || return 0
    while IFS= read -r file; do
        if [ -f "$file" ]; then cat "$file" >/dev/null 2>&1 || true; fi
    done <"$work/files.$name"
}

# Prints "<ms to the first window> <rss kB> <pss kB> <cpu ms to the first window> <major faults by then>".
run_bare() {
    local run=$work/bare.$1 pid ms cpu faults
    mkdir -p "$run"
    warm bare
    "$first_map" "$run/map" "$bare" >"$run/out" 2>&1 || { cat "$run/out" >&2; fail "the bare window"; }
    read -r pid ms cpu faults <"$run/map"
    current=$pid
    sleep "$settle"
    kill -0 "$pid" 2>/dev/null || fail "the bare window ended"
    remember_files bare "$pid"
    echo "$ms $(memory_of "$pid") $cpu $faults"
    stop "$pid"
}

run_tessela() {
    local run=$work/tessela.$1 pid ms cpu faults log runtime_dir
    runtime_dir=$(runtime_of "$run")
    fresh_user "$run"
    warm tessela
    (
        export HOME="$run/home" XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data" XDG_STATE_HOME="$run/state"
        export XDG_CACHE_HOME="$run/cache" XDG_RUNTIME_DIR="$runtime_dir"
        export TESSELA_MACHINE_CONFIG_DIR="$run/machine"
        export TESSELA_PROGRAM_DIR="$run/program" TMPDIR="$run/tmp" TESSELA_MESSAGEBOX_LOG="$run/boxes.txt"
        exec "$first_map" "$run/map" "$program"
    ) >"$run/out" 2>&1 || { cat "$run/out" >&2; fail "the client"; }
    read -r pid ms cpu faults <"$run/map"
    current=$pid
    log=
    for _ in $(seq 300); do
        log=$(ls "$run"/program/TsLog/TsLog_*.txt 2>/dev/null | head -1 || true)
        [ -n "$log" ] && grep -q '▲End(KestrelApp::Form1::LoginRepeat)' "$log" && break
        kill -0 "$pid" 2>/dev/null || { cat "$run/out" >&2; fail "the client ended"; }
        sleep 0.1
    done
    [ -n "$log" ] && grep -q '▲End(KestrelApp::Form1::LoginRepeat)' "$log" ||
        { cat "$run/out" "$run/boxes.txt" 2>/dev/null >&2; fail "the client did not log in"; }
    sleep "$settle"
    kill -0 "$pid" 2>/dev/null || fail "the client ended"
    [ ! -s "$run/boxes.txt" ] || { cat "$run/boxes.txt" >&2; fail "the client asked something at start"; }
    remember_files tessela "$pid"
    echo "$ms $(memory_of "$pid") $cpu $faults"
    stop "$pid"
}

# ---- Rounds --------------------------------------------------------------------------------------------------
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# The first start of each program, which warms the next: not counted.
run_bare 0 >/dev/null
run_tessela 0 >/dev/null
echo "round 0: the first start of each, not counted"
: >"$work/bare.txt"
: >"$work/tessela.txt"
for round in $(seq "$rounds"); do
    if [ $((round % 2)) -eq 1 ]; then
        run_bare "$round" >>"$work/bare.txt"
        run_tessela "$round" >>"$work/tessela.txt"
    else
        run_tessela "$round" >>"$work/tessela.txt"
        run_bare "$round" >>"$work/bare.txt"
    fi
    printf 'round %d: bare %s | client %s  (ms rss-kB pss-kB cpu-ms disk-reading-faults)\n' "$round" \
        "$(tail -1 "$work/bare.txt")" "$(tail -1 "$work/tessela.txt")"
done

figure() { awk -v c="$2" '{print $c}' "$work/$1.txt" | median; }
report() {
    local label=$1 column=$2 unit=$3 scale=$4 goal=$5 b t
    b=$(figure bare "$column")
    t=$(figure tessela "$column")
    awk -v l="$label" -v b="$b" -v t="$t" -v u="$unit" -v s="$scale" -v g="$goal" 'BEGIN {
        printf "%-28s client %8.1f %s  bare window %8.1f %s  ratio %.2fx", l, t / s, u, b / s, u, t / b
        if (g != "") printf " (goal <= %sx)", g
        printf "\n"
    }'
}
echo "medians of $rounds rounds, memory ${settle} s after the login (client) or the window (bare):"
report "time to the first window" 1 ms 1 1.3
report "CPU time to the first window" 4 ms 1 ""
report "resident memory (RSS)" 2 MB 1024 1.4
report "proportional memory (PSS)" 3 MB 1024 ""
awk -v b="$(figure bare 5)" -v t="$(figure tessela 5)" 'BEGIN {
    printf "%-28s client %8d     bare window %8d\n", "faults that read the disk", t, b
}'
