# Every dependency is an installed Debian package (or, for the Windows cross-build,
# a static build of Debian's own source kept outside the tree).
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(Threads REQUIRED)

find_path(CJSON_INCLUDE_DIR cjson/cJSON.h REQUIRED)
find_library(CJSON_LIBRARY NAMES cjson REQUIRED)
if(NOT TARGET cjson::cjson)
    add_library(cjson::cjson UNKNOWN IMPORTED)
    set_target_properties(cjson::cjson PROPERTIES
        IMPORTED_LOCATION ${CJSON_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${CJSON_INCLUDE_DIR})
    if(WIN32)
        # Linked statically: without this the header declares every function dllexport, and a
        # DLL of ours would export cJSON.
        set_target_properties(cjson::cjson PROPERTIES INTERFACE_COMPILE_DEFINITIONS CJSON_HIDE_SYMBOLS)
    endif()
endif()

# Only the interface headers of the VST3 SDK are used; they come from Debian's JUCE module package.
set(TALLOWMERE_VST3_SDK "/usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK"
    CACHE PATH "Folder holding the installed pluginterfaces headers")
if(EXISTS "${TALLOWMERE_VST3_SDK}/pluginterfaces/base/funknown.h")
    add_library(vst3_pluginterfaces INTERFACE)
    target_include_directories(vst3_pluginterfaces SYSTEM INTERFACE "${TALLOWMERE_VST3_SDK}")
else()
    message(WARNING "VST3 pluginterfaces not found under ${TALLOWMERE_VST3_SDK}")
endif()

if(TALLOWMERE_BUILD_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
if(TALLOWMERE_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
