# cmake -DMODULE=<module binary> -DEXPECTED=<sorted entry points, comma-separated>
#       [-DOBJDUMP=<objdump of the Windows toolchain>] -P CheckExports.cmake
# Fails unless the plug-in module exports exactly the expected entry points. A Windows module
# (OBJDUMP given) must also import nothing but DLLs that every Windows has: the compiler's runtime
# and our libraries are linked in, since a host loads the plug-in without them.
cmake_minimum_required(VERSION 3.25)
if(NOT MODULE OR NOT EXPECTED)
    message(FATAL_ERROR "usage: cmake -DMODULE=<module> -DEXPECTED=<names> [-DOBJDUMP=<objdump>] -P CheckExports.cmake")
endif()
string(REPLACE "," ";" expected "${EXPECTED}")

# names_after(<out> <prefix> <lines...>): each line's name, what is left once <prefix> (a regular
# expression) is taken off it.
function(names_after out prefix)
    set(names "")
    foreach(line ${ARGN})
        string(REGEX REPLACE "${prefix}" "" name "${line}")
        list(APPEND names ${name})
    endforeach()
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

if(OBJDUMP)
    execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} failed on ${MODULE}")
    endif()
    # The export names are the lines of the "[Ordinal/Name Pointer] Table", up to the next blank line.
    string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${dump}")
    string(REGEX MATCHALL "\n[^\n]+" lines "${table}")
    names_after(names "^.*[]] " ${lines})

    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
    set(system_dlls advapi32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll
        shell32.dll shlwapi.dll user32.dll uxtheme.dll winmm.dll)
    foreach(import ${imports})
        string(SUBSTRING "${import}" 10 -1 dll)
        string(STRIP "${dll}" dll)
        string(TOLOWER "${dll}" lower)
        if(NOT lower IN_LIST system_dlls)
            message(FATAL_ERROR "${MODULE} imports ${dll}, which is not a Windows system DLL")
        endif()
    endforeach()
    if(NOT imports)
        message(FATAL_ERROR "no import table read from ${MODULE}")
    endif()
else()
    execute_process(COMMAND nm -D --defined-only ${MODULE} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "nm failed on ${MODULE}")
    endif()
    string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
    names_after(names "^.* " ${lines})
endif()
list(SORT names)
if(NOT names STREQUAL expected)
    message(FATAL_ERROR "${MODULE} exports: ${names}; expected: ${expected}")
endif()
