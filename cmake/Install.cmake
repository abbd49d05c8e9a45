# Install rules and the Debian package. An installed copy: programs in bin/, the two reader
# libraries as versioned shared libraries with their headers under include/orvel/ and pkg-config
# files, read-only data under share/orvel/ (the program finds it from bin/../share/orvel and keeps
# the user's files in the XDG folders), a desktop entry, icons, AppStream metadata, man pages.
include(GNUInstallDirs)

# Installed programs find the libraries relative to themselves, so a copy unpacked anywhere
# (dpkg -x, a DESTDIR) runs as well as one in /usr.
file(RELATIVE_PATH _orvel_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set(_orvel_rpath "$ORIGIN/${_orvel_bin_to_lib}")

set(_orvel_programs orvel orvel-reader-sim)
if(TARGET orvel-cli)
    list(APPEND _orvel_programs orvel-cli)
endif()
set_target_properties(${_orvel_programs} PROPERTIES INSTALL_RPATH "${_orvel_rpath}")
install(TARGETS ${_orvel_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# orvel-cli's program sits in lib/orvel/, where the launcher (no RUNPATH) looks for it; it finds
# the libraries one folder up.
if(TARGET orvel-cli-program)
    set_target_properties(orvel-cli PROPERTIES INSTALL_RPATH "")
    set_target_properties(orvel-cli-program PROPERTIES INSTALL_RPATH "$ORIGIN/..")
    install(TARGETS orvel-cli-program LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/orvel)
endif()

# The pkg-config files find the prefix from where they are, so they hold in a DESTDIR too.
file(RELATIVE_PATH ORVEL_PC_PREFIX_FROM_PCDIR ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
     ${CMAKE_INSTALL_PREFIX})
foreach(lib rfidapi attrans)
    if(NOT TARGET ${lib})
        continue()
    endif()
    set_target_properties(${lib} PROPERTIES
        VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
        SOVERSION ${PROJECT_VERSION_MAJOR}
        INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${lib} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Unspecified)
    # Headers keep their folder, so <rfidapi/rfidapi.h> reads the same in and out of the tree.
    install(FILES ${CMAKE_SOURCE_DIR}/${lib}/${lib}.h
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvel/${lib})
    set(ORVEL_PC_NAME ${lib})
    if(lib STREQUAL "attrans")
        set(ORVEL_PC_DESCRIPTION "Orvel WiFi-module library (Wifi_* C ABI)")
        set(ORVEL_PC_REQUIRES "orvel-rfidapi")
    else()
        set(ORVEL_PC_DESCRIPTION "Orvel reader-access library (VELT_* C ABI)")
        set(ORVEL_PC_REQUIRES "")
    endif()
    configure_file(${CMAKE_SOURCE_DIR}/resources/packaging/orvel-lib.pc.in
                   ${CMAKE_BINARY_DIR}/pkgconfig/orvel-${lib}.pc @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/orvel-${lib}.pc
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# Read-only data. Ini/ holds the shipped defaults the first start copies to the user's folder;
# Lang/ is taken from the build, where the translations are generated.
set(_orvel_share ${CMAKE_INSTALL_DATADIR}/orvel)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/runtime/Doc ${CMAKE_SOURCE_DIR}/resources/runtime/Res
                  ${CMAKE_SOURCE_DIR}/resources/runtime/Ini
        DESTINATION ${_orvel_share} PATTERN ".keep" EXCLUDE)
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/Lang DESTINATION ${_orvel_share} PATTERN ".keep" EXCLUDE)
# The help files are made in the build from resources/help/.
install(FILES ${ORVEL_HELP_FILES} DESTINATION ${_orvel_share}/Doc)

# What a client's author reads beside the header: the wire protocol, the emulator, and examples
# (a C client of the reader library, the streamer's configuration).
install(FILES ${CMAKE_SOURCE_DIR}/docs/protocol.md ${CMAKE_SOURCE_DIR}/docs/emulator.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvel)
install(FILES ${CMAKE_SOURCE_DIR}/docs/examples/read_tags.c ${CMAKE_SOURCE_DIR}/docs/examples/stream.conf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvel/examples)

set(_orvel_pkg ${CMAKE_SOURCE_DIR}/resources/packaging)
install(FILES ${_orvel_pkg}/org.orvel.Orvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_orvel_pkg}/org.orvel.Orvel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16x16 32x32)
    install(FILES ${_orvel_pkg}/icons/${size}/orvel.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
foreach(program ${_orvel_programs})
    if(EXISTS ${_orvel_pkg}/man/${program}.1)
        install(FILES ${_orvel_pkg}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
endforeach()

# The streamer as a service: systemctl enable --now orvel-stream once /etc/orvel/stream.conf is
# written. The package's scripts make its system user.
install(FILES ${_orvel_pkg}/systemd/orvel-stream.service DESTINATION lib/systemd/system)

# ---- Debian package: cmake --build --preset default --target package ---------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Management tool for active RFID readers, with a reader emulator")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvel manages an active (battery-powered) RFID reader over TCP, UDP or a serial port: a live \
table of the tags it reads, a record of what was read, operations on single tags and every page \
of the reader's configuration. It ships the reader-access and WiFi-module libraries with their \
headers, and a complete reader emulator.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvel developers")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_FILE_NAME "orvel_${PROJECT_VERSION}_amd64.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# orvel-cli opens libmosquitto when stream starts, so dpkg-shlibdeps does not see it; 2.0 for the
# system's CA certificates (MOSQ_OPT_TLS_USE_OS_CERTS).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libmosquitto1 (>= 2.0)")
# Our own libraries are in the package: dpkg-shlibdeps looks for them there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_orvel_pkg}/debian/postinst ${_orvel_pkg}/debian/prerm
    ${_orvel_pkg}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
