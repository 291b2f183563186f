# Resources compiled into every binary. resources/manifest.txt lists one per line:
#   <name or number> <type> <file relative to resources/>
# A file starting with "@/" is taken from the build folder's resources/ (generated at build time).
# On ELF platforms the bytes are pulled in with .incbin and listed in a generated table that
# platform/os searches; the Windows build turns the same manifest into a .rc script for windres.

# tallowmere_read_manifest(<out_entries> [MANIFEST <file> BASE <folder>]): "<id>|<type>|<path>"
# entries of resources/manifest.txt, or of another manifest whose files lie in <folder>.
function(tallowmere_read_manifest out_entries)
    cmake_parse_arguments(ARG "" "MANIFEST;BASE" "" ${ARGN})
    if(NOT ARG_MANIFEST)
        set(ARG_MANIFEST ${PROJECT_SOURCE_DIR}/resources/manifest.txt)
        set(ARG_BASE ${PROJECT_SOURCE_DIR}/resources)
    endif()
    file(STRINGS ${ARG_MANIFEST} lines)
    set(entries "")
    foreach(line ${lines})
        string(STRIP "${line}" line)
        if(line STREQUAL "" OR line MATCHES "^#")
            continue()
        endif()
        string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
        list(LENGTH fields n)
        if(NOT n EQUAL 3)
            message(FATAL_ERROR "${ARG_MANIFEST}: malformed line '${line}'")
        endif()
        list(GET fields 0 id)
        list(GET fields 1 type)
        list(GET fields 2 file)
        if(file MATCHES "^@/")
            string(SUBSTRING "${file}" 2 -1 rel)
            set(path ${PROJECT_BINARY_DIR}/resources/${rel})
        else()
            set(path ${ARG_BASE}/${file})
        endif()
        list(APPEND entries "${id}|${type}|${path}")
    endforeach()
    set(${out_entries} "${entries}" PARENT_SCOPE)
endfunction()

# tallowmere_split_manifest_entry(<entry> <id var> <type var> <path var>): the three fields of one
# entry of tallowmere_read_manifest.
macro(tallowmere_split_manifest_entry entry id_var type_var path_var)
    string(REPLACE "|" ";" _manifest_fields "${entry}")
    list(GET _manifest_fields 0 ${id_var})
    list(GET _manifest_fields 1 ${type_var})
    list(GET _manifest_fields 2 ${path_var})
endmacro()

# Writes the ELF resource table source to <out_file>; returns the resource files in <out_deps>.
function(tallowmere_generate_resource_table out_file out_deps)
    tallowmere_read_manifest(entries)
    set(asm "")
    set(decls "")
    set(rows "")
    set(deps "")
    set(i 0)
    foreach(entry ${entries})
        tallowmere_split_manifest_entry("${entry}" id type path)
        list(APPEND deps ${path})
        string(APPEND asm "    \".balign 16\\n\"\n    \"tallowmere_res_${i}:\\n\"\n    \".incbin \\\"${path}\\\"\\n\"\n    \"tallowmere_res_${i}_end:\\n\"\n    \".byte 0\\n\"\n")
        string(APPEND decls "extern \"C\" const unsigned char tallowmere_res_${i}[];\nextern \"C\" const unsigned char tallowmere_res_${i}_end[];\n")
        if(id MATCHES "^[0-9]+$")
            string(APPEND rows "    {nullptr, ${id}, \"${type}\", tallowmere_res_${i}, tallowmere_res_${i}_end},\n")
        else()
            string(APPEND rows "    {\"${id}\", -1, \"${type}\", tallowmere_res_${i}, tallowmere_res_${i}_end},\n")
        endif()
        math(EXPR i "${i} + 1")
    endforeach()
    set(content "// Generated from resources/manifest.txt; do not edit.\n#include \"platform/os/resource_table.h\"\n\n")
    if(i GREATER 0)
        string(APPEND content "__asm__(\n    \".section .rodata\\n\"\n${asm}    \".previous\\n\");\n\n${decls}\n")
        string(APPEND content "namespace tallowmere::os {\nconst ResourceTableEntry kResourceTable[] = {\n${rows}};\nconst int kResourceTableSize = ${i};\n}\n")
    else()
        string(APPEND content "namespace tallowmere::os {\nconst ResourceTableEntry kResourceTable[1] = {};\nconst int kResourceTableSize = 0;\n}\n")
    endif()
    file(GENERATE OUTPUT ${out_file} CONTENT "${content}")
    set(${out_deps} "${deps}" PARENT_SCOPE)
endfunction()

# tallowmere_add_windows_resources(<target> [MANIFEST <file> BASE <folder>])
# Compiles the manifest's resources with windres into <target> (an executable, DLL or object
# library: a static library would lose them, as nothing refers to a resource by symbol). Each
# resource is stored with one zero byte appended, as on ELF, so text can be read in place; the
# Win32 lookup leaves that byte out of the size.
function(tallowmere_add_windows_resources target)
    tallowmere_read_manifest(entries ${ARGN})
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
    set(zero ${dir}/zero.bin)
    if(NOT EXISTS ${zero})
        file(MAKE_DIRECTORY ${dir})
        execute_process(COMMAND printf "\\000" OUTPUT_FILE ${zero} COMMAND_ERROR_IS_FATAL ANY)
    endif()
    # Neutral language, so the lookup finds them whatever the user's language.
    set(script "// Generated from a resource manifest; do not edit.\nLANGUAGE 0, 0\n")
    set(padded "")
    set(i 0)
    foreach(entry ${entries})
        tallowmere_split_manifest_entry("${entry}" id type path)
        # windres reads bare words and numbers here; anything else would be misparsed.
        if(NOT id MATCHES "^([A-Za-z_][A-Za-z0-9_]*|[1-9][0-9]*)$" OR NOT type MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
            message(FATAL_ERROR "Resource '${id}' of type '${type}': names and types must be words or numbers")
        endif()
        set(out ${dir}/${i}.bin)
        add_custom_command(OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -DIN=${path} -DZERO=${zero} -DOUT=${out} -P ${PROJECT_SOURCE_DIR}/cmake/PadResource.cmake
            DEPENDS ${path} ${PROJECT_SOURCE_DIR}/cmake/PadResource.cmake
            VERBATIM)
        list(APPEND padded ${out})
        string(APPEND script "${id} ${type} \"${out}\"\n")
        math(EXPR i "${i} + 1")
    endforeach()
    file(GENERATE OUTPUT ${dir}/resources.rc CONTENT "${script}")
    target_sources(${target} PRIVATE ${dir}/resources.rc ${padded})
    set_source_files_properties(${dir}/resources.rc PROPERTIES OBJECT_DEPENDS "${padded}")
endfunction()
