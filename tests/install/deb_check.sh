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
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/org.orvel.Orvel.desktop" ||
    fail "desktop entry"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.orvel.Orvel.metainfo.xml" ||
    fail "AppStream metadata"
"$work/root/usr/bin/orvel" --version >/dev/null || fail "the unpacked orvel does not start"
echo "package check: 1 passed, 0 failed"
