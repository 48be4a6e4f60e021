#!/usr/bin/env bash
# The Debian package installed on this machine with dpkg, as a user installs it: its scripts add the fax printer
# "Tessela FAX" to the print system, an upgrade keeps it, and removing the package takes it away. The print system
# is the private scheduler of scripts/with-test-services (CUPS_SERVER, which dpkg hands on to the package's
# scripts), never the machine's own. The package is purged in every exit of the test, so none of it stays behind;
# while it is installed, the other tests still run this build's programs, which they name by their full paths.
#
#   dpkg_install_test.sh <build folder>
set -euo pipefail
skip() {
    echo "SKIPPED: $*"
    exit 77
}
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || skip "installing a package on the machine needs root (as in CI)"
if [ -z "${TESSELA_TEST_CUPS_FAX_BACKEND:-}" ] || [ -z "${CUPS_SERVER:-}" ]; then
    skip "needs the CUPS scheduler of scripts/with-test-services with the fax backend"
fi
for tool in dpkg dpkg-query cpack lpstat flock; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
build=$(cd "$1" && pwd)
queue=Tessela_FAX
export DEBIAN_FRONTEND=noninteractive

# One install at a time on this machine, whichever build's tests ask for it.
[ -d /run/lock ] || skip "no /run/lock for the lock that keeps this machine's installs apart"
exec 9>/run/lock/tessela-package-test.lock
flock -w 240 9 || fail "another run of this test kept the machine's package for four minutes"
# Written before the install and removed after the purge: a package found installed with it is this test's own,
# left by a run that was killed; one found without it is the machine's, which the test does not replace.
marker=/var/lib/tessela-package-test.installed

# dpkg does not wait for its lock, which apt on this machine may hold for a while.
dpkg_run() {
    local until=$((SECONDS + 120)) out
    while :; do
        if out=$(dpkg "$@" 2>&1); then
            printf '%s\n' "$out"
            return 0
        fi
        if ! grep -qi 'lock' <<<"$out" || [ "$SECONDS" -ge "$until" ]; then
            printf '%s\n' "$out" >&2
            return 1
        fi
        sleep 1
    done
}
status() { dpkg-query -W -f='${db:Status-Status}' tessela 2>/dev/null || true; }

work=$(mktemp -d)
cleanup() {
    if [ -e "$marker" ]; then
        if [ -z "$(status)" ] || [ "$(status)" = not-installed ] || dpkg_run --purge tessela >"$work/purge.log"; then
            rm -f "$marker"
        else
            cat "$work/purge.log" >&2
        fi
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

if [ -n "$(status)" ] && [ "$(status)" != not-installed ]; then
    [ -e "$marker" ] || skip "a tessela package of the machine's own is installed; the test does not replace it"
    dpkg_run --purge tessela >/dev/null || fail "the package a killed run left could not be purged"
fi

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/*.deb)
lpstat -v 2>/dev/null | grep -q "$queue" && fail "the scheduler has the queue before the install: $(lpstat -v)"

: >"$marker"
dpkg_run -i "$deb" >"$work/install.log" || fail "dpkg -i: $(cat "$work/install.log")"
[ "$(status)" = installed ] || fail "not installed: $(status)"
# The scripts say when they could not add the printer, and install anyway: here they must have added it.
if grep -q 'could not be added' "$work/install.log"; then fail "postinst: $(cat "$work/install.log")"; fi
lpstat -v | grep -qx "device for $queue: tessela:/" || fail "installing did not add the queue: $(lpstat -v 2>&1)"
lpstat -l -p "$queue" | grep -q 'Description: Tessela FAX' || fail "queue description: $(lpstat -l -p "$queue")"
[ "$(stat -c '%a %U' /usr/lib/cups/backend/tessela)" = "700 root" ] || fail "backend mode"
/usr/bin/tessela-send --help | grep -q -- '--to' || fail "the installed tessela-send"

# The same package once more, as an upgrade: the printer stays.
dpkg_run -i "$deb" >"$work/upgrade.log" || fail "dpkg -i again: $(cat "$work/upgrade.log")"
lpstat -v | grep -qx "device for $queue: tessela:/" || fail "an upgrade lost the queue: $(lpstat -v 2>&1)"

dpkg_run -r tessela >"$work/remove.log" || fail "dpkg -r: $(cat "$work/remove.log")"
if lpstat -v 2>/dev/null | grep -q "$queue"; then fail "removing left the queue: $(lpstat -v)"; fi
[ ! -e /usr/lib/cups/backend/tessela ] && [ ! -e /usr/bin/tessela ] || fail "removing left the programs"
dpkg_run --purge tessela >"$work/purge.log" || fail "dpkg --purge: $(cat "$work/purge.log")"
[ -z "$(status)" ] || [ "$(status)" = not-installed ] || fail "purged, yet: $(status)"
[ ! -e /etc/xdg/autostart/invalid.kestrel.tessela.desktop ] || fail "purging left the autostart entry"
rm -f "$marker"
echo "package: $(basename "$deb") installs with the printer $queue, keeps it on upgrade, takes it away on removal"
