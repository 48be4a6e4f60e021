# Shell functions for the scripts that run kestrel-sim as a real process. Source it; it defines:
#   kestrel_sim_ready <env file>   waits up to 10 s for the simulator's ready line in the file it writes its
#                                  settings to (its standard output), and fails when it does not come
#   kestrel_sim_use <env file>     exports KESTREL_SIM_PORT, KESTREL_SIM_CONTROL_PORT and KESTREL_SIM_CA_FILE from
#                                  it, and points the client at the simulator (TESSELA_SERVICE_HOST, TESSELA_CA_FILE)

kestrel_sim_ready() {
    local _
    for _ in $(seq 100); do
        grep -q '^KESTREL_SIM_READY$' "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    grep -q '^KESTREL_SIM_READY$' "$1"
}

kestrel_sim_use() {
    local key value
    while IFS='=' read -r key value; do
        case "$key" in KESTREL_SIM_PORT | KESTREL_SIM_CONTROL_PORT | KESTREL_SIM_CA_FILE) export "$key=$value" ;; esac
    done <"$1"
    export TESSELA_SERVICE_HOST="127.0.0.1:$KESTREL_SIM_PORT" TESSELA_CA_FILE="$KESTREL_SIM_CA_FILE"
}
