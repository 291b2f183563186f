# Warnings and sanitizer flags shared by every target of ours.
add_library(tallowmere_options INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(tallowmere_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(tallowmere_options INTERFACE -Wshadow=local)
    endif()
    if(TALLOWMERE_WERROR)
        target_compile_options(tallowmere_options INTERFACE -Werror)
    endif()
endif()
if(WIN32)
    # M_PI and its kin: g++ on glibc sees them by default, MinGW's math.h only on request.
    target_compile_definitions(tallowmere_options INTERFACE _USE_MATH_DEFINES)
endif()
if(TALLOWMERE_SANITIZE)
    add_compile_options(-fsanitize=${TALLOWMERE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${TALLOWMERE_SANITIZE})
endif()
if(TALLOWMERE_FUZZ)
    # Coverage feedback from the code under test, not only from the fuzz entry points.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
target_include_directories(tallowmere_options INTERFACE ${PROJECT_SOURCE_DIR})

# tallowmere_library(<target> DEPS <targets...>)
# A static library of every .cpp below the calling folder (an interface library while it has none).
function(tallowmere_library target)
    cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
    if(ARG_SOURCES)
        set(sources ${ARG_SOURCES})
    else()
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    endif()
    if(sources)
        add_library(${target} STATIC ${sources})
        target_link_libraries(${target} PUBLIC tallowmere_options ${ARG_DEPS})
    else()
        add_library(${target} INTERFACE)
        target_link_libraries(${target} INTERFACE tallowmere_options ${ARG_DEPS})
    endif()
endfunction()

# tallowmere_plugin_bundle(<target> BUNDLE <name> WINDOWS_FOLDER <folder> WINDOWS_SUFFIX <suffix>)
# Makes the MODULE <target> the binary of the plug-in bundle <name> in the build folder:
# Contents/<arch>-linux/Tallowmere.so on Linux, Contents/<folder>/Tallowmere<suffix> on Windows,
# where "<arch>" in <folder> stands for the processor as bundles name it (x86_64, i386). On Linux
# only the names the calling folder's module_exports.map lists leave the module: a host process
# holds other plug-ins built from other versions of the same libraries. The target property
# TALLOWMERE_BUNDLE names the bundle folder.
function(tallowmere_plugin_bundle target)
    cmake_parse_arguments(ARG "" "BUNDLE;WINDOWS_FOLDER;WINDOWS_SUFFIX" "" ${ARGN})
    set(bundle ${CMAKE_BINARY_DIR}/${ARG_BUNDLE})
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
        set(arch x86_64)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
        set(arch i386)
    else()
        set(arch ${CMAKE_SYSTEM_PROCESSOR})
    endif()
    if(WIN32)
        string(REPLACE "<arch>" "${arch}" folder "${ARG_WINDOWS_FOLDER}")
        set(binary_dir ${bundle}/Contents/${folder})
        set(suffix ${ARG_WINDOWS_SUFFIX})
    else()
        set(binary_dir ${bundle}/Contents/${arch}-linux)
        set(suffix .so)
        set(exports_map ${CMAKE_CURRENT_SOURCE_DIR}/module_exports.map)
        target_link_options(${target} PRIVATE -Wl,--version-script=${exports_map})
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports_map})
        # Sanitizer runtimes come from the executable that loads the module.
        if(NOT TALLOWMERE_SANITIZE)
            target_link_options(${target} PRIVATE -Wl,--no-undefined)
        endif()
    endif()
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        SUFFIX ${suffix}
        OUTPUT_NAME Tallowmere
        LIBRARY_OUTPUT_DIRECTORY ${binary_dir}
        TALLOWMERE_BUNDLE ${bundle})
endfunction()

# Every test has a time limit, so one that hangs fails the run instead of stopping it. Generous:
# the tests run on machines loaded twice over, under sanitizers, and (whole suites) under wine.
set(TALLOWMERE_TEST_TIMEOUT 300)
set(TALLOWMERE_SUITE_TIMEOUT 1800)

# tallowmere_tests(<folder-name> DEPS <targets...>)
# Every *_test.cpp of the calling folder goes into tests_<name>; files named
# *_concurrency_test.cpp go into tests_<name>_concurrency, which the ThreadSanitizer run builds.
# fuzz_*.cpp files become libFuzzer targets when TALLOWMERE_FUZZ is on.
function(tallowmere_tests name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB all_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    file(GLOB conc_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_concurrency_test.cpp)
    file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
    file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_*.cpp)
    set(plain_tests ${all_tests})
    if(conc_tests)
        list(REMOVE_ITEM plain_tests ${conc_tests})
    endif()
    if(TALLOWMERE_BUILD_TESTS)
        foreach(kind plain conc)
            if(kind STREQUAL "plain")
                set(files ${plain_tests})
                set(exe tests_${name})
            else()
                set(files ${conc_tests})
                set(exe tests_${name}_concurrency)
            endif()
            if(NOT files)
                continue()
            endif()
            add_executable(${exe} ${files} ${helpers} ${PROJECT_SOURCE_DIR}/tests/test_home.cpp)
            target_link_libraries(${exe} PRIVATE tallowmere_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
            target_compile_definitions(${exe} PRIVATE TALLOWMERE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
            # Tests never read or write the user's own preferences and banks: each suite gets a home
            # of its own in the build folder.
            # Temporary files too, so two build folders testing at once never share a scratch path.
            # The executable sets the variables itself (tests/test_home.cpp): discovered tests
            # take their properties as one flat list, where a list-valued environment breaks apart.
            set(test_home ${CMAKE_CURRENT_BINARY_DIR}/${exe}-home)
            file(MAKE_DIRECTORY ${test_home}/tmp)
            target_compile_definitions(${exe} PRIVATE TALLOWMERE_TEST_HOME="${test_home}")
            if(TALLOWMERE_TEST_WHOLE_SUITES)
                add_test(NAME ${exe} COMMAND ${exe})
                set_tests_properties(${exe} PROPERTIES LABELS "${name}" TIMEOUT ${TALLOWMERE_SUITE_TIMEOUT})
            else()
                gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                    PROPERTIES LABELS "${name}" TIMEOUT ${TALLOWMERE_TEST_TIMEOUT})
            endif()
            if(kind STREQUAL "conc")
                add_dependencies(concurrency_tests ${exe})
            endif()
        endforeach()
    endif()
    if(TALLOWMERE_FUZZ)
        foreach(src ${fuzzers})
            get_filename_component(stem ${src} NAME_WE)
            add_executable(${stem} ${src})
            target_compile_options(${stem} PRIVATE -fsanitize=fuzzer)
            target_link_options(${stem} PRIVATE -fsanitize=fuzzer)
            target_link_libraries(${stem} PRIVATE tallowmere_options ${ARG_DEPS})
            add_dependencies(fuzzers ${stem})
        endforeach()
    endif()
endfunction()

# tallowmere_module_tests(<folder-name> MODULE <module target> DEFINE <macro> DEPS <targets...>
#                         [SOURCES <files...>] [DEFINITIONS <definitions...>])
# tallowmere_tests() for a suite that loads a built plug-in module as a host does: the suite is
# built after the module and finds its bundle folder in the string macro <macro>. Builds without
# tests make no suite: callers check for the target tests_<folder-name>.
function(tallowmere_module_tests name)
    cmake_parse_arguments(ARG "" "MODULE;DEFINE" "DEPS;SOURCES;DEFINITIONS" ${ARGN})
    get_target_property(bundle ${ARG_MODULE} TALLOWMERE_BUNDLE)
    tallowmere_tests(${name} DEPS ${ARG_DEPS})
    if(NOT TARGET tests_${name}) # builds without tests (the fuzzers')
        return()
    endif()
    if(ARG_SOURCES)
        target_sources(tests_${name} PRIVATE ${ARG_SOURCES})
    endif()
    target_compile_definitions(tests_${name} PRIVATE ${ARG_DEFINE}="${bundle}" ${ARG_DEFINITIONS})
    add_dependencies(tests_${name} ${ARG_MODULE})
endfunction()

# tallowmere_bench(DEPS <targets...>): one benchmark executable per .cpp of the calling folder.
function(tallowmere_bench)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(src ${sources})
        get_filename_component(stem ${src} NAME_WE)
        add_executable(bench_${stem} ${src})
        target_link_libraries(bench_${stem} PRIVATE tallowmere_options ${ARG_DEPS} benchmark::benchmark_main)
        add_dependencies(benchmarks bench_${stem})
    endforeach()
endfunction()
