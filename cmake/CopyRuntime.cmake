# Copies the shipped runtime folders (Ini, Doc, Lang, Res) beside the executables. Files a user
# already changed there are left alone, except for the read-only resources (Doc, Res, Lang).
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*)
foreach(f ${files})
    set(dst ${DST}/${f})
    if(f MATCHES "^Ini/" AND EXISTS ${dst})
        continue()
    endif()
    get_filename_component(dir ${dst} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY_FILE ${SRC}/${f} ${dst} ONLY_IF_DIFFERENT)
endforeach()
