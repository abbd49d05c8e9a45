#!/usr/bin/env bash
# Checks the Debian package: it lists the programs, libraries, headers, data, desktop entry,
# icons and man pages, its desktop entry and AppStream metadata validate, and it depends on what
# the programs link. Usage: deb_check.sh PACKAGE.deb
set -euo pipefail
deb=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/list"
for f in /usr/bin/orvel /usr/bin/orvel-reader-sim /usr/bin/orvel-cli /usr/share/man/man1/orvel-cli.1 \
         /usr/lib/librfidapi.so /usr/lib/librfidapi.so.2 /usr/lib/pkgconfig/orvel-rfidapi.pc \
         /usr/include/orvel/rfidapi/rfidapi.h \
         /usr/share/orvel/Ini/sysit.cfg /usr/share/orvel/Res/main.ico /usr/share/orvel/Doc/ \
         /usr/share/orvel/Lang/ \
         /usr/share/applications/org.orvel.Orvel.desktop \
         /usr/share/metainfo/org.orvel.Orvel.metainfo.xml \
         /usr/share/icons/hicolor/32x32/apps/orvel.png /usr/share/man/man1/orvel.1 \
         /usr/share/man/man1/orvel-reader-sim.1 /usr/share/doc/orvel/protocol.md \
         /usr/share/doc/orvel/emulator.md /usr/share/doc/orvel/examples/read_tags.c; do
    grep -qx "$f" "$work/list" || fail "the package lacks $f"
done
for lib in attrans; do  # present once built
    if [ -e "$(dirname "$deb")/bin/lib$lib.so" ]; then
        grep -qx "/usr/lib/lib$lib.so" "$work/list" || fail "the package lacks lib$lib.so"
        grep -qx "/usr/include/orvel/$lib/$lib.h" "$work/list" || fail "the package lacks $lib.h"
    fi
done
dpkg-deb -f "$deb" Depends | grep 'libqt6widgets6' >/dev/null || fail "no dependency on Qt Widgets"
# orvel-cli stream opens the MQTT client library itself: the dependency is written by hand.
dpkg-deb -f "$deb" Depends | grep -E '(^|, )libmosquitto1 \(>= 2\.0\)' >/dev/null ||
    fail "no dependency on libmosquitto1 (>= 2.0)"
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/org.orvel.Orvel.desktop" ||
    fail "desktop entry"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.orvel.Orvel.metainfo.xml" ||
    fail "AppStream metadata"
"$work/root/usr/bin/orvel" --version >/dev/null || fail "the unpacked orvel does not start"
# orvel-cli answers --version on its own and loads its program, from lib/orvel/, for the rest.
"$work/root/usr/bin/orvel-cli" --version | grep -qx 'orvel-cli [0-9.]*' ||
    fail "the unpacked orvel-cli --version"
"$work/root/usr/bin/orvel-cli" --help | grep -q '^Usage: orvel-cli' ||
    fail "the unpacked orvel-cli does not load its program"
grep -qx '/usr/lib/orvel/liborvel-cli-[0-9.]*\.so' "$work/list" || fail "the package lacks orvel-cli's program"

# The streamer's service: its unit passes systemd's own check (with the program and man page
# from the package), and the scripts that make its user are there and parse.
dpkg-deb -e "$deb" "$work/control"
for script in postinst prerm postrm; do
    [ -x "$work/control/$script" ] || fail "the package lacks its $script script"
    sh -n "$work/control/$script" || fail "$script does not parse"
done
grep -q 'useradd --system' "$work/control/postinst" || fail "postinst makes no system user"
unit=$work/root/usr/lib/systemd/system/orvel-stream.service
grep -qx 'ExecStart=/usr/bin/orvel-cli stream --config /etc/orvel/stream.conf' "$unit" ||
    fail "the unit does not run the streamer with /etc/orvel/stream.conf"
grep -qx 'SupplementaryGroups=dialout' "$unit" || fail "the unit's user is not in dialout"
grep -qx 'Restart=on-failure' "$unit" || fail "the unit does not restart on failure"
grep -qx 'ExecReload=/bin/kill -HUP $MAINPID' "$unit" || fail "the unit's reload sends no SIGHUP"
if command -v systemd-analyze >/dev/null 2>&1; then
    sed "s|=/usr/bin/orvel-cli|=$work/root/usr/bin/orvel-cli|" "$unit" >"$work/orvel-stream.service"
    verify=$(MANPATH="$work/root/usr/share/man" systemd-analyze verify "$work/orvel-stream.service" 2>&1) ||
        fail "systemd-analyze verify: $verify"
    [ -z "$verify" ] || fail "systemd-analyze verify: $verify"
else
    fail "systemd-analyze is missing (scripts/setup installs systemd)"
fi
echo "package check: 1 passed, 0 failed"
