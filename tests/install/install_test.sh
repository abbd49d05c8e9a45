#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and uses the installed copy as a user and a third
# party would: the programs start, a client builds against the installed header and pkg-config
# file and reads tags from the installed emulator through the installed library, and the first
# start of the installed orvel seeds the user's settings without overwriting them later.
# A grep in a pipe reads its input whole: with pipefail, the early exit of grep -q could fail
# the writer with SIGPIPE.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
work=$(mktemp -d)
sim_pid=""
orvel_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
    [ -n "$orvel_pid" ] && kill "$orvel_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" || {
    cat "$work/install.log"
    fail "cmake --install"
}
bin=$root/usr/bin

# Programs, libraries (versioned, with their links), headers, pkg-config files, data.
for f in usr/bin/orvel usr/bin/orvel-reader-sim usr/bin/orvel-cli usr/include/orvel/rfidapi/rfidapi.h \
         usr/share/orvel/Ini/sysit.cfg usr/share/orvel/Res/main.ico \
         usr/share/applications/org.orvel.Orvel.desktop usr/share/man/man1/orvel.1; do
    [ -e "$root/$f" ] || fail "missing $f"
done
lib=$(dirname "$(find "$root/usr" -name 'librfidapi.so' | head -1)")
[ -n "$lib" ] || fail "librfidapi.so not installed"
[ -L "$lib/librfidapi.so" ] || fail "librfidapi.so is not the development link"
soname=$(objdump -p "$lib/librfidapi.so" | awk '/SONAME/ {print $2}')
[ "$soname" = "librfidapi.so.2" ] || fail "SONAME is '$soname'"
[ -e "$lib/$soname" ] || fail "no $soname"

"$bin/orvel" --version | grep '^orvel 2\.0\.0\.0$' >/dev/null || fail "orvel --version"
"$bin/orvel-reader-sim" --help | grep '^usage: orvel-reader-sim' >/dev/null || fail "orvel-reader-sim --help"

# A third-party client, built only from what was installed.
export PKG_CONFIG_PATH=$lib/pkgconfig
flags=$(pkg-config --cflags --libs orvel-rfidapi) || fail "pkg-config orvel-rfidapi"
cc -Wall -Wextra -o "$work/client" "$src/tests/install/client.c" $flags -Wl,-rpath,"$lib" ||
    fail "client does not build against the installed header"
ldd "$work/client" | grep "$lib/librfidapi.so.2" >/dev/null || fail "client does not use the installed library"

# The output file exists before the emulator starts: the redirection happens in the child, and
# a look at it before then must find it empty rather than missing.
: >"$work/sim.out"
"$bin/orvel-reader-sim" --tcp-port 0 --udp-port -1 --report-rate 0 >>"$work/sim.out" 2>&1 &
sim_pid=$!
port=""
for _ in $(seq 100); do  # up to 10 s for the emulator to say its port
    port=$(sed -n 's/^tcp 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/sim.out" || true)
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || fail "the installed emulator said no port: $(cat "$work/sim.out")"
timeout 60 "$work/client" 127.0.0.1 "$port" || fail "client could not read tags from the emulator"

# The installed command-line tool and its man page, against the installed emulator.
[ -e "$root/usr/share/man/man1/orvel-cli.1" ] || fail "missing usr/share/man/man1/orvel-cli.1"
timeout 60 "$bin/orvel-cli" --tcp "127.0.0.1:$port" --json info | grep '"model":"Q730BW"' >/dev/null ||
    fail "the installed orvel-cli could not read the emulator's model"

# First start: the settings appear in the XDG folder from the shipped defaults.
home=$work/home
mkdir -p "$home"
start_orvel() {
    HOME=$home XDG_CONFIG_HOME= XDG_DATA_HOME= QT_QPA_PLATFORM=offscreen "$bin/orvel" \
        >"$work/orvel.out" 2>&1 &
    orvel_pid=$!
    for _ in $(seq 300); do  # up to 30 s for the settings to be there
        [ -s "$home/.config/orvel/sysit.cfg" ] && [ -e "$home/.config/orvel/setting.ini" ] && return 0
        sleep 0.1
    done
    cat "$work/orvel.out"
    return 1
}
stop_orvel() {
    kill "$orvel_pid" 2>/dev/null || true
    wait "$orvel_pid" 2>/dev/null || true
    orvel_pid=""
}
start_orvel || fail "the first start made no settings in ~/.config/orvel"
stop_orvel
cmp -s "$home/.config/orvel/sysit.cfg" "$root/usr/share/orvel/Ini/sysit.cfg" ||
    fail "the seeded settings differ from the shipped defaults"
[ -d "$home/.local/share/orvel" ] || fail "no ~/.local/share/orvel for the read records"
[ -w "$home/.config/orvel/sysit.cfg" ] || fail "the user's settings are not writable"
[ ! -e "$root/usr/share/orvel/Ini/setting.ini" ] || fail "the installed copy wrote into share/"

# A second start keeps what the user changed. setting.ini is made again after the seeding, so
# its return shows the start got past it.
rm "$home/.config/orvel/setting.ini"
printf '; mine\r\n[VELT-Q730B Reader]\r\nVELT_HOST_NAME=10.1.2.3\r\n' >"$home/.config/orvel/sysit.cfg"
start_orvel || fail "the second start did not come up"
stop_orvel
grep -q 'VELT_HOST_NAME=10.1.2.3' "$home/.config/orvel/sysit.cfg" ||
    fail "the second start overwrote the user's settings"
echo "install test: 1 passed, 0 failed"
