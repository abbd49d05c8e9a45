# The layer check: fails when a file includes a folder above its own layer.
#
#   cmake -DSRC=<source tree> -P cmake/CheckLayers.cmake
#
# The layers, bottom to top. A file may include its own folder and the folders of lower layers;
# the folders of one layer do not include each other, so the include graph between folders has
# no cycle.
#
#   1  protocol                 the wire protocol codec (no Qt)
#   2  rfidapi sim              the reader library, the emulator (no Qt)
#   3  attrans                  the WiFi-module library, on the reader library's C ABI (no Qt)
#   4  foundation               settings and INI, texts and the string table, the operation log
#                               model, prompts, beeper, clock, events, window messages, the worker
#                               thread base, folders, file version (Qt Core); its ui/ holds the Qt
#                               message boxes and beeper
#   5  widgets                  controls and the page base with the main window's PageHost (gui)
#   6  connection               the reader connection, the library seam, reconnection
#   7  tagops                   tag addressing and the tag dialogs
#   8  reading readerconfig     the reading page and the reader configuration pages
#   9  mainwindow               the main window
#   10 program cli              start-up, command line, demo mode; the command-line tool (core
#                               only): nothing includes them
#
# Within a folder the top files are the core (Qt Core only, orvel_core) and ui/ is the gui above
# it (orvel_gui): a core file includes no ui/ folder, no widgets/ and no program/. widgets/ and
# program/ are gui throughout. A lower layer that needs something of a higher one gets it through
# an interface or a function it declares and the higher layer installs (PageHost,
# OperationLog::setFailureText, Settings::setPathSource).
#
# A file of a ui/ folder or of cli/ (but cli/ReaderLink) names no ReaderLibrary and calls no
# VELT_/Wifi_ function: the pages and the command-line tool go through the core's sessions.
#
# tests/, bench/ and fuzz/ stand outside the layers and may include any folder. Includes are
# written from the tree root ("foundation/Texts.h"); a relative "../" include is refused.
cmake_minimum_required(VERSION 3.25)

set(layers
    "protocol"
    "rfidapi sim"
    "attrans"
    "foundation"
    "widgets"
    "connection"
    "tagops"
    "reading readerconfig"
    "mainwindow"
    "program cli")
set(gui_folders widgets program)
set(outside tests bench fuzz docs scripts cmake resources build)

if(NOT DEFINED SRC OR NOT IS_DIRECTORY "${SRC}")
    message(FATAL_ERROR "usage: cmake -DSRC=<source tree> -P CheckLayers.cmake")
endif()

set(rank 0)
set(layered)
foreach(layer IN LISTS layers)
    math(EXPR rank "${rank} + 1")
    separate_arguments(folders UNIX_COMMAND "${layer}")
    foreach(folder IN LISTS folders)
        set(rank_${folder} ${rank})
        list(APPEND layered ${folder})
    endforeach()
endforeach()

set(source_globs *.h *.hpp *.c *.cc *.cpp *.ui)
set(problems)

# A folder of the tree holding code must have a layer.
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SRC}" "${SRC}/*")
foreach(entry IN LISTS entries)
    if(NOT IS_DIRECTORY "${SRC}/${entry}" OR entry MATCHES "^\\." OR entry IN_LIST outside
       OR entry IN_LIST layered)
        continue()
    endif()
    set(globs)
    foreach(g IN LISTS source_globs)
        list(APPEND globs "${SRC}/${entry}/${g}")
    endforeach()
    file(GLOB_RECURSE code ${globs})
    if(code)
        list(APPEND problems "${entry}/: a folder with code but no layer (add it to cmake/CheckLayers.cmake)")
    endif()
endforeach()

set(checked 0)
foreach(folder IN LISTS layered)
    set(globs)
    foreach(g IN LISTS source_globs)
        list(APPEND globs "${folder}/${g}")
    endforeach()
    list(TRANSFORM globs PREPEND "${SRC}/")
    file(GLOB_RECURSE files RELATIVE "${SRC}" ${globs})
    list(SORT files)
    foreach(file IN LISTS files)
        math(EXPR checked "${checked} + 1")
        set(own_gui FALSE)
        if(folder IN_LIST gui_folders OR file MATCHES "^[^/]+/ui/")
            set(own_gui TRUE)
        endif()
        if(file MATCHES "\\.ui$")
            file(STRINGS "${SRC}/${file}" lines REGEX "<header[^>]*>[^<]+</header>")
        else()
            file(STRINGS "${SRC}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
        endif()
        foreach(line IN LISTS lines)
            # The quoted path, or the header a Designer file names for a custom widget.
            if(file MATCHES "\\.ui$")
                string(REGEX MATCH "<header[^>]*>([^<]+)</header>" unused "${line}")
            else()
                string(REGEX MATCH "\"([^\"]+)\"" unused "${line}")
            endif()
            set(included "${CMAKE_MATCH_1}")
            if(included MATCHES "(^|/)\\.\\.?/")
                list(APPEND problems "${file}: \"${included}\": include from the tree root, not relative")
                continue()
            endif()
            if(NOT included MATCHES "^([^/]+)/")
                continue()  # beside the file, or generated (ui_*.h, *.moc)
            endif()
            set(target "${CMAKE_MATCH_1}")
            if(NOT DEFINED rank_${target})
                continue()  # not a folder of the tree
            endif()
            if(NOT target STREQUAL folder)
                if(rank_${target} GREATER rank_${folder})
                    list(APPEND problems "${file}: \"${included}\": ${target}/ is above ${folder}/")
                    continue()
                elseif(rank_${target} EQUAL rank_${folder})
                    list(APPEND problems
                         "${file}: \"${included}\": ${target}/ and ${folder}/ share a layer")
                    continue()
                endif()
            endif()
            if(NOT own_gui AND (target IN_LIST gui_folders OR included MATCHES "^[^/]+/ui/"))
                list(APPEND problems "${file}: \"${included}\": a core file includes the gui")
            endif()
        endforeach()
        # The pages and the command-line tool reach the reader and WiFi-module libraries only
        # through the core's sessions (the tool's one reader through cli/ReaderLink), so that
        # both front ends run one call sequence.
        if((file MATCHES "^[^/]+/ui/" OR file MATCHES "^cli/") AND NOT file MATCHES "\\.ui$"
           AND NOT file MATCHES "^cli/ReaderLink\\.(h|cpp)$")
            file(STRINGS "${SRC}/${file}" calls
                 REGEX "ReaderLibrary|(VELT|Wifi)_[A-Za-z0-9_]+[ \t]*\\(")
            if(calls)
                list(APPEND problems
                     "${file}: reaches the reader library itself (only the core and cli/ReaderLink do)")
            endif()
        endif()
    endforeach()
endforeach()

if(problems)
    list(LENGTH problems count)
    foreach(p IN LISTS problems)
        message(NOTICE "layer check: ${p}")
    endforeach()
    message(FATAL_ERROR "layer check: ${count} include(s) break the layer order (see cmake/CheckLayers.cmake)")
endif()
message(STATUS "layer check: ${checked} files, no include above its layer")
