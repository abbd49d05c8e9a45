# Turns a UTF-8 help source into the help page's file: UTF-16 little-endian with a byte-order
# mark and CR LF line ends. Every line ends with CR LF, so none is left out.
file(READ ${SRC} content)
string(REPLACE "\r\n" "\n" content "${content}")
if(NOT content MATCHES "\n$")
    string(APPEND content "\n")
endif()
string(REPLACE "\n" "\r\n" content "${content}")
string(ASCII 239 187 191 bom)
file(WRITE ${DST}.utf8 "${bom}${content}")
execute_process(COMMAND iconv -f UTF-8 -t UTF-16LE ${DST}.utf8 OUTPUT_FILE ${DST}
                RESULT_VARIABLE rc)
file(REMOVE ${DST}.utf8)
if(NOT rc EQUAL 0)
    file(REMOVE ${DST})
    message(FATAL_ERROR "iconv could not convert ${SRC}")
endif()
