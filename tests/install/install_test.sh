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
         usr/share/applications/org.orvel.Orvel.desktop usr/share/man/man1/orvel.1 \
         usr/share/doc/orvel/protocol.md usr/share/doc/orvel/emulator.md \
         usr/share/doc/orvel/examples/read_tags.c usr/share/doc/orvel/examples/stream.conf; do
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
# The shipped example, built as its first lines say.
cc -Wall -Wextra -Werror -o "$work/read_tags" "$root/usr/share/doc/orvel/examples/read_tags.c" $flags \
    -Wl,-rpath,"$lib" || fail "the shipped example does not build against the installed header"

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
timeout 60 "$work/read_tags" 127.0.0.1 "$port" >"$work/read_tags.out" ||
    fail "the shipped example could not read tags: $(cat "$work/read_tags.out")"
grep -q '^model Q730BW$' "$work/read_tags.out" && grep -q '^50 reports$' "$work/read_tags.out" ||
    fail "the shipped example's output: $(cat "$work/read_tags.out")"

# The installed command-line tool and its man page, against the installed emulator.
[ -e "$root/usr/share/man/man1/orvel-cli.1" ] || fail "missing usr/share/man/man1/orvel-cli.1"
timeout 60 "$bin/orvel-cli" --tcp "127.0.0.1:$port" --json info | grep '"model":"Q730BW"' >/dev/null ||
    fail "the installed orvel-cli could not read the emulator's model"
# Its traditional Chinese comes from the pack in share/orvel/Lang, not from beside the program.
said=$(timeout 60 "$bin/orvel-cli" --lang zh_TW --tcp "127.0.0.1:$port" tag lock --tag 1 \
    --password 1234 --length 1 2>&1 >/dev/null || true)
[ "$said" = "標籤舊密碼長度不足4個位元組" ] || fail "the installed orvel-cli in zh_TW said: $said"

# The README's tag example as written, with the installed tools, on this emulator's port.
awk '/^    # One tag.s user data/ {on = 1} on && /^$/ {exit} on {print substr($0, 5)}' \
    "$src/README.md" | sed "s/127\.0\.0\.1:4001/127.0.0.1:$port/" >"$work/readme_example.sh"
grep -q 'tag read-data' "$work/readme_example.sh" || fail "the README's tag example was not found"
PATH=$bin:$PATH timeout 60 bash -euo pipefail "$work/readme_example.sh" >"$work/readme_example.out" 2>&1 ||
    fail "the README's tag example fails: $(cat "$work/readme_example.out")"
grep -qx '0102a0ff' "$work/readme_example.out" ||
    fail "the README's tag example read back: $(cat "$work/readme_example.out")"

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
# --home with an empty folder: the installed data folders are copied in, so the window has its
# banner, help and languages there too.
newhome=$work/newhome
mkdir -p "$newhome"
QT_QPA_PLATFORM=offscreen "$bin/orvel" --home "$newhome" >"$work/orvel.out" 2>&1 &
orvel_pid=$!
for _ in $(seq 300); do  # up to 30 s for the start to get past its folders
    [ -e "$newhome/Ini/setting.ini" ] && break
    sleep 0.1
done
stop_orvel
for f in Ini/sysit.cfg Doc/hfile_eng.dat Lang/en_US.qm Lang/zh_TW.qm Res/back.bmp; do
    cmp -s "$newhome/$f" "$root/usr/share/orvel/$f" || fail "--home did not get $f: $(cat "$work/orvel.out")"
done

echo "install test: 1 passed, 0 failed"
