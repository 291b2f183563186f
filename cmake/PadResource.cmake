# cmake -DIN=<file> -DZERO=<file of one zero byte> -DOUT=<file> -P PadResource.cmake
# Writes IN followed by one zero byte to OUT (see tallowmere_add_windows_resources).
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${IN} ${ZERO} OUTPUT_FILE ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "Could not copy the resource ${IN}")
endif()
