# The developer scripts and presets as a newcomer meets them. CASE chooses the check:
#   presets      every test preset runs tests in parallel (execution.jobs above 1)
#   heap-peak    scripts/heap-peak refuses what it cannot do with a message, never a traceback
#   texts-sync   scripts/texts-sync --english refuses a text whose conversions differ from the
#                built-in one and leaves the file as it was; a fitting one is written
# Usage: cmake -DCASE=... -DSRC=source-dir -DWORK=scratch-dir -DPYTHON=python3 -P scripts_test.cmake

function(expect_refusal label)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc EQUAL 0)
        message(FATAL_ERROR "${label}: succeeded, expected a refusal\n${out}${err}")
    endif()
    if(err MATCHES "Traceback")
        message(FATAL_ERROR "${label}: ended in a traceback\n${err}")
    endif()
    if(NOT err MATCHES "${EXPECT}")
        message(FATAL_ERROR "${label}: the message does not say '${EXPECT}'\n${err}")
    endif()
endfunction()

if(CASE STREQUAL "presets")
    file(READ ${SRC}/CMakePresets.json json)
    string(JSON count LENGTH "${json}" testPresets)
    if(count LESS 1)
        message(FATAL_ERROR "no test presets")
    endif()
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        string(JSON name GET "${json}" testPresets ${i} name)
        string(JSON jobs ERROR_VARIABLE missing GET "${json}" testPresets ${i} execution jobs)
        if(missing OR jobs LESS 2)
            message(FATAL_ERROR "test preset ${name} runs one test at a time (no execution.jobs)")
        endif()
    endforeach()

elseif(CASE STREQUAL "heap-peak")
    # Cores the machine does not have, a list that is none, a benchmark that is not built.
    set(EXPECT "not available here")
    expect_refusal("absent cores" ${PYTHON} ${SRC}/scripts/heap-peak --runs 1 --cpus 4000-4003)
    set(EXPECT "not a core list")
    expect_refusal("bad core list" ${PYTHON} ${SRC}/scripts/heap-peak --runs 1 --cpus 8-x)
    set(EXPECT "missing|not installed")
    expect_refusal("no benchmark" ${PYTHON} ${SRC}/scripts/heap-peak --runs 1 --bin ${WORK}/none)

elseif(CASE STREQUAL "texts-sync")
    # A copy of what the script reads and writes, so that the tree's own files stay untouched.
    file(REMOVE_RECURSE ${WORK})
    file(MAKE_DIRECTORY ${WORK}/scripts ${WORK}/foundation ${WORK}/translations)
    file(COPY ${SRC}/scripts/texts-sync DESTINATION ${WORK}/scripts)
    file(COPY ${SRC}/foundation/TextIds.h ${SRC}/foundation/BuiltinTexts.cpp
         DESTINATION ${WORK}/foundation)
    file(COPY ${SRC}/translations/en_US.ts ${SRC}/translations/zh_TW.ts
         DESTINATION ${WORK}/translations)
    set(ts ${WORK}/translations/en_US.ts)
    file(READ ${ts} before)
    # 4615 is "导入的文件长度不足%d": one %d.
    set(EXPECT "conversions")
    foreach(wrong "shorter than %s" "shorter than %d of %d" "shorter than %1" "shorter than"
                  "shorter than %5d")
        expect_refusal("'${wrong}'" ${PYTHON} ${WORK}/scripts/texts-sync --english 4615 "${wrong}")
        file(READ ${ts} after)
        if(NOT after STREQUAL before)
            message(FATAL_ERROR "'${wrong}' was refused but en_US.ts changed")
        endif()
    endforeach()
    execute_process(COMMAND ${PYTHON} ${WORK}/scripts/texts-sync --english 4615
                            "The file is shorter than %d bytes"
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    file(READ ${ts} after)
    if(NOT rc EQUAL 0 OR NOT after MATCHES "The file is shorter than %d bytes")
        message(FATAL_ERROR "a text with the built-in conversions was not written: ${rc} ${err}")
    endif()

else()
    message(FATAL_ERROR "unknown CASE '${CASE}'")
endif()
