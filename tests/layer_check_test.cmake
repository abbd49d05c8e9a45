# The layer check against small trees: each case lays out a few files and says whether the check
# passes and, when not, which line of its report names the fault.
#
#   cmake -DCHECK=<cmake/CheckLayers.cmake> -DWORK=<scratch folder> -P layer_check_test.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED CHECK OR NOT DEFINED WORK)
    message(FATAL_ERROR "usage: cmake -DCHECK=<CheckLayers.cmake> -DWORK=<folder> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

set(failures 0)

# run_case(<name> <expected: pass | text the report must contain> <path> <content> ...)
function(run_case name expected)
    set(tree "${WORK}/${name}")
    file(REMOVE_RECURSE "${tree}")
    # Every case starts from a tree that passes: a core file and a page that include downwards.
    file(WRITE "${tree}/foundation/Texts.h" "#pragma once\n")
    file(WRITE "${tree}/connection/ReaderConnection.h"
         "#pragma once\n#include \"foundation/Texts.h\"\n#include \"rfidapi/rfidapi.h\"\n")
    file(WRITE "${tree}/rfidapi/rfidapi.h" "#pragma once\n#include \"protocol/Frame.h\"\n")
    file(WRITE "${tree}/protocol/Frame.h" "#pragma once\n")
    file(WRITE "${tree}/reading/ui/CShowFun.cpp"
         "#include \"reading/ui/CShowFun.h\"\n#include \"connection/ReaderConnection.h\"\n"
         "#include \"widgets/PageHost.h\"\n#include \"ui_CShowFun.h\"\n")
    file(WRITE "${tree}/tests/unit/x_test.cpp" "#include \"program/ui/DemoMode.h\"\n")
    set(rest ${ARGN})
    while(rest)
        list(POP_FRONT rest path content)
        file(WRITE "${tree}/${path}" "${content}")
    endwhile()
    execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${tree} -P ${CHECK}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(report "${out}${err}")
    if(expected STREQUAL "pass")
        if(NOT rc EQUAL 0)
            message(NOTICE "FAIL ${name}: expected a pass, got:\n${report}")
            math(EXPR failures "${failures} + 1")
        endif()
    elseif(rc EQUAL 0)
        message(NOTICE "FAIL ${name}: expected the check to fail with \"${expected}\", it passed")
        math(EXPR failures "${failures} + 1")
    else()
        string(FIND "${report}" "${expected}" at)
        if(at EQUAL -1)
            message(NOTICE "FAIL ${name}: expected \"${expected}\" in:\n${report}")
            math(EXPR failures "${failures} + 1")
        endif()
    endif()
    set(failures ${failures} PARENT_SCOPE)
endfunction()

run_case(clean pass)
run_case(commented_include pass
    foundation/Clock.cpp "// #include \"connection/ReaderConnection.h\" is what we avoid\n")
run_case(core_uses_its_own_folder pass
    foundation/Settings.cpp "#include \"foundation/Texts.h\"\n#include <QString>\n")
run_case(upward_from_foundation
    "foundation/Settings.cpp: \"connection/ReaderConnection.h\": connection/ is above foundation/"
    foundation/Settings.cpp "#include \"connection/ReaderConnection.h\"\n")
run_case(page_reaches_main_window
    "reading/ui/CShowFun.cpp: \"mainwindow/ui/COrvelDlg.h\": mainwindow/ is above reading/"
    reading/ui/CShowFun.cpp "#include \"mainwindow/ui/COrvelDlg.h\"\n")
run_case(library_reaches_the_application
    "rfidapi/Api.cpp: \"foundation/Texts.h\": foundation/ is above rfidapi/"
    rfidapi/Api.cpp "  #  include \"foundation/Texts.h\"  // spaced\n")
run_case(siblings_in_one_layer
    "readerconfig/ui/CPara1.cpp: \"reading/ui/CShowFun.h\": reading/ and readerconfig/ share a layer"
    readerconfig/ui/CPara1.cpp "#include \"reading/ui/CShowFun.h\"\n")
run_case(program_is_included
    "mainwindow/ui/COrvelDlg.cpp: \"program/ui/DemoMode.h\": program/ is above mainwindow/"
    mainwindow/ui/COrvelDlg.cpp "#include \"program/ui/DemoMode.h\"\n")
run_case(core_includes_its_own_gui
    "reading/TagTables.cpp: \"reading/ui/CShowFun.h\": a core file includes the gui"
    reading/TagTables.cpp "#include \"reading/ui/CShowFun.h\"\n")
run_case(core_includes_widgets
    "connection/ReaderError.cpp: \"widgets/CHexEdit.h\": a core file includes the gui"
    connection/ReaderError.cpp "#include \"widgets/CHexEdit.h\"\n")
run_case(core_includes_lower_gui
    "tagops/TagAddressing.cpp: \"foundation/ui/QtPrompts.h\": a core file includes the gui"
    tagops/TagAddressing.cpp "#include \"foundation/ui/QtPrompts.h\"\n")
run_case(designer_header_upward
    "connection/ui/CConnectingDlg.ui: \"reading/ui/CShowFun.h\": reading/ is above connection/"
    connection/ui/CConnectingDlg.ui "<ui>\n  <header>reading/ui/CShowFun.h</header>\n</ui>\n")
run_case(relative_include
    "tagops/ui/CWriteEID.cpp: \"../../mainwindow/ui/COrvelDlg.h\": include from the tree root"
    tagops/ui/CWriteEID.cpp "#include \"../../mainwindow/ui/COrvelDlg.h\"\n")
run_case(folder_without_layer
    "tools/: a folder with code but no layer"
    tools/main.cpp "#include \"foundation/Texts.h\"\n")
run_case(cli_includes_program
    "cli/main.cpp: \"program/ui/DemoMode.h\": program/ and cli/ share a layer"
    cli/main.cpp "#include \"program/ui/DemoMode.h\"\n")
run_case(cli_includes_a_dialog
    "cli/TagCommands.cpp: \"tagops/ui/CWriteEID.h\": a core file includes the gui"
    cli/TagCommands.cpp "#include \"tagops/ui/CWriteEID.h\"\n")
run_case(page_calls_the_library
    "reading/ui/CShowFun.cpp: reaches the reader library itself"
    reading/ui/CShowFun.cpp "#include \"connection/ReaderConnection.h\"\nbool f() { return ReaderLibrary::instance().setLangId(h, 2); }\n")
run_case(command_calls_a_library_function
    "cli/TagCommands.cpp: reaches the reader library itself"
    cli/TagCommands.cpp "void f(ReaderHandle h) { VELT_PowerOff (h); }\n")
run_case(command_calls_the_module_library
    "cli/WifiCommands.cpp: reaches the reader library itself"
    cli/WifiCommands.cpp "int f() { return Wifi_Reset(1); }\n")
run_case(link_and_core_reach_the_library pass
    cli/ReaderLink.cpp "#include \"connection/ReaderLibrary.h\"\nReaderLibrary& l = ReaderLibrary::instance();\n"
    connection/ConnectionSession.cpp "bool f() { return ReaderLibrary::instance().setLangId(h, 2); }\n"
    reading/ui/CShowFun.cpp "ReaderHandle h = VELT_INVALID_HANDLE;\n")
run_case(every_fault_is_reported "2 include(s) break the layer order"
    foundation/Settings.cpp "#include \"connection/ReaderConnection.h\"\n"
    foundation/OperationLog.cpp "#include \"connection/ReaderError.h\"\n")

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} layer check case(s) failed")
endif()
message(STATUS "layer check cases passed")
