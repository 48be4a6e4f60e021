#!/usr/bin/env bash
# The Debian package as a user receives it: made by CPack from this build, unpacked into a scratch root, its
# desktop entries and AppStream metadata validated, and the installed program started under Xvfb, logging in
# to kestrel-sim with a saved login and writing its log into the user's state folder, not beside itself.
#
#   install_test.sh <build folder>
set -euo pipefail
# shellcheck source=../../scripts/lib/kestrel-sim.sh
. "$(cd "$(dirname "$0")/../../scripts/lib" && pwd)/kestrel-sim.sh"
build=$(cd "$1" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    command -v secret-tool >/dev/null && secret-tool clear server "Tessela for Kestrel" user "$tel" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
tel=0312345678

# ---- The package ----------------------------------------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = tessela ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6multimedia6 libqt6printsupport6 libcups2 libcurl4 libtiff6 libqt6keychain1 \
    libpoppler-qt6 qt6-qpa-plugins qt6-translations-l10n; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
contents=$(dpkg-deb -c "$deb")
if grep -Eq '/(ferrox|kestrel-sim)$' <<<"$contents"; then fail "a test stand-in is packaged"; fi

# The fax printer's backend: root's alone, so that the scheduler runs it as root and it becomes the printing user.
grep -Eq '^-rwx------ root/root .* \./usr/lib/cups/backend/tessela$' <<<"$contents" || fail "backend mode 0700 root"

root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"
# Run as root: it loads only the system's libraries, none from a folder of ours.
if readelf -d "$root/usr/lib/cups/backend/tessela" | grep -Eq 'RUNPATH|RPATH|libtessela'; then fail "backend libraries"; fi
for script in postinst prerm postrm; do [ -x "$work/control/$script" ] || fail "no $script"; done
[ -x "$root/usr/libexec/tessela/tessela-fax-queue" ] || fail "no tessela-fax-queue"
# What the scripts do to the print system, dpkg_install_test.sh shows with the package installed.
program=$root/usr/libexec/tessela
[ -x "$program/tessela" ] || fail "no program in the program folder"
[ "$(readlink -f "$root/usr/bin/tessela")" = "$(readlink -f "$program/tessela")" ] || fail "/usr/bin/tessela"
# Loaded at run time, not linked: nothing but their presence in the program folder makes them found.
for lib in libtessela_fax_pages.so libtessela_print.so libtessela_sound.so libtessela_viewer.so libtessela_viewer_pdf.so libtessela_fax_making.so; do
    [ -f "$program/$lib" ] || fail "no $lib"
done
[ "$(readlink -f "$root/usr/bin/tessela-viewer")" = "$(readlink -f "$program/tessela-viewer")" ] || fail "/usr/bin/tessela-viewer"
[ "$(readlink -f "$root/usr/bin/tessela-send")" = "$(readlink -f "$program/tessela-send")" ] || fail "/usr/bin/tessela-send"
"$root/usr/bin/tessela-send" --help | grep -q -- '--to' || fail "tessela-send --help"
[ -x "$program/tessela-secret-store" ] || fail "no secret store client beside the program"
[ -x "$program/tessela-viewer-pdf-pages" ] || fail "no PDF page drawer beside the viewer"
tone="$program/sound/着信音_ピンポン1.WAV"
[ "$(head -c 4 "$tone")" = RIFF ] || fail "no ring tone"
for state in tessela tessela-logged-out tessela-online tessela-online-new tessela-offline; do
    [ -s "$root/usr/share/icons/hicolor/scalable/apps/$state.svg" ] || fail "icon $state"
done

# ---- Desktop entries and AppStream metadata -------------------------------------------------------------------
entry=$(ls "$root"/usr/share/applications/*.desktop | grep -Ev '\.(Viewer|SendFax)\.desktop$')
viewer=$(ls "$root"/usr/share/applications/*.Viewer.desktop)
sendfax=$(ls "$root"/usr/share/applications/*.SendFax.desktop)
autostart=$(ls "$root"/etc/xdg/autostart/*.desktop)
desktop-file-validate "$entry" "$viewer" "$sendfax" "$autostart" || fail "desktop-file-validate"
grep -q '^Name=TesselaでFAX送信$' "$sendfax" && grep -q '^Exec=tessela --send-fax %F$' "$sendfax" || fail "send entry"
grep -q '^MimeType=application/pdf;image/png;image/jpeg;image/tiff;' "$sendfax" || fail "send entry types"
# Offered for documents, never made their default program.
if [ -n "$(find "$root" -name mimeapps.list)" ]; then fail "a default program is set"; fi
grep -q '^MimeType=image/tiff;$' "$viewer" && grep -q '^Exec=tessela-viewer %F$' "$viewer" || fail "viewer entry"
grep -q '^Categories=Network;Telephony;Office;$' "$entry" || fail "Categories"
grep -q '^Name\[ja\]=' "$entry" && grep -q '^Comment\[ja\]=' "$entry" || fail "Japanese name and comment"
grep -q '^StartupWMClass=tessela$' "$entry" || fail "StartupWMClass"
grep -q '^Hidden=true$' "$autostart" || fail "the autostart entry must be off until the user turns it on"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"

# ---- The installed program ------------------------------------------------------------------------------------
# An installed program folder belongs to somebody else (root) and is not the user's to write: what the program
# keeps beside itself must go to the user's state folder.
if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$program"
else
    chmod -R a-w "$program"
fi
mkdir -p "$work/home" "$work/config/NORVALE" "$work/data" "$work/state" "$work/cache" "$work/machine" "$work/sim"
mkdir -m 0700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TESSELA_MACHINE_CONFIG_DIR="$work/machine"
unset TESSELA_PROGRAM_DIR
export TESSELA_MESSAGEBOX_LOG="$work/boxes.txt"

"$build/tools/kestrel-sim/kestrel-sim" --demo --demo-tel "$tel" --demo-password demo --demo-interval 3600 \
    --state-dir "$work/sim" >"$work/sim.env" 2>"$work/sim.log" &
pids+=($!)
kestrel_sim_ready "$work/sim.env" || fail "kestrel-sim did not start"
kestrel_sim_use "$work/sim.env"

# The saved login: the number scrambled in the registry store, the password in the secret store.
printf '[General]\nKsalikFlg=1\nBody=%s\n' '1010000000000~vnxceM7eg6' >"$XDG_CONFIG_HOME/NORVALE/KESTREL.ini"
printf demo | secret-tool store --label=Tessela server "Tessela for Kestrel" user "$tel" type plaintext ||
    fail "no secret store (run inside scripts/with-test-services)"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
QT_QPA_PLATFORM=xcb "$root/usr/bin/tessela" >"$work/tessela.out" 2>&1 &
tessela=$!
pids+=("$tessela")

control="http://127.0.0.1:$KESTREL_SIM_CONTROL_PORT"
logged_in=
for _ in $(seq 120); do
    if curl -s -X POST "$control/get_account" -d "{\"tel\":\"$tel\"}" | grep -q '"session":{'; then
        logged_in=1
        break
    fi
    kill -0 "$tessela" 2>/dev/null || { cat "$work/tessela.out"; fail "the installed program ended"; }
    sleep 0.5
done
[ -n "$logged_in" ] || { cat "$work/tessela.out" "$work/boxes.txt" 2>/dev/null; fail "no login"; }

log=$(ls "$XDG_STATE_HOME"/tessela/TsLog/TsLog_*.txt 2>/dev/null | head -1 || true)
[ -n "$log" ] || fail "no log in the state folder"
grep -q 'Form1::Login' "$log" || fail "the log does not show the login"
[ ! -e "$program/TsLog" ] || fail "the log went beside the program"

kill -TERM "$tessela"
for _ in $(seq 100); do kill -0 "$tessela" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$tessela" 2>/dev/null; then fail "the program did not end on SIGTERM"; fi
echo "package: $(basename "$deb") installs, validates, starts, logs in and logs to the state folder"
