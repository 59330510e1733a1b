include(${CMAKE_CURRENT_LIST_DIR}/Unity.cmake)

# kestro_library(NAME <name> [WHOLE_ARCHIVE] [DEPS ...] [UI_DEPS ...])
# Builds kestro_<name> from the *.cpp files of the current folder and its
# subfolders except ui/, and kestro_<name>_ui from ui/ (Qt, automoc).
function(kestro_library)
  cmake_parse_arguments(K "WHOLE_ARCHIVE" "NAME" "DEPS;UI_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/ui/")
  list(FILTER srcs EXCLUDE REGEX "/tools/")
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set(lib kestro_${K_NAME})
  # WHOLE_ARCHIVE: the archive (<lib>_objects) is linked whole through <lib>,
  # for files that only register themselves from static initialisers.
  set(archive ${lib})
  if(K_WHOLE_ARCHIVE)
    set(archive ${lib}_objects)
  endif()
  kestro_unity_alone(${srcs})
  add_library(${archive} STATIC ${srcs} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${archive} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${archive} PUBLIC ${K_DEPS})
  if(K_WHOLE_ARCHIVE)
    add_library(${lib} INTERFACE)
    target_link_libraries(${lib} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${archive}>")
  endif()

  file(GLOB_RECURSE uisrcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
  if(uisrcs)
    kestro_unity_alone(${uisrcs})
    add_library(${lib}_ui STATIC ${uisrcs})
    set_target_properties(${lib}_ui PROPERTIES AUTOMOC ON AUTORCC ON)
    set(uideps)
    foreach(d ${K_UI_DEPS})
      if(TARGET ${d})
        list(APPEND uideps ${d})
      endif()
    endforeach()
    target_link_libraries(${lib}_ui PUBLIC ${lib} ${uideps}
      Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::PrintSupport Qt6::WebEngineWidgets)
  endif()
endfunction()

# kestro_test(NAME <name> DIR <dir> DEPS ... [QT] [SHARDS <n>])
# One GoogleTest program per test folder; ui/ tests run offscreen with a QApplication.
# With SHARDS, ctest runs the program as n parts side by side (<name>_part<i>,
# GoogleTest's sharding: each test in exactly one part).
function(kestro_test)
  cmake_parse_arguments(K "QT" "NAME;DIR;SHARDS" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${K_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(exe kestro_test_${K_NAME})
  kestro_unity_alone(${srcs})
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${K_DEPS} GTest::gtest GTest::gmock)
  target_compile_definitions(${exe} PRIVATE KESTRO_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  # The tests' own code compiles unoptimised in the sanitizer build (half the
  # compile time); the code under test keeps the configured flags.
  target_compile_options(${exe} PRIVATE $<$<CONFIG:Debug>:-O0>)
  if(K_QT)
    set_target_properties(${exe} PROPERTIES AUTOMOC ON)
    target_sources(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/qt_test_main.cpp)
    target_link_libraries(${exe} PRIVATE Qt6::Test Qt6::Widgets)
  else()
    target_link_libraries(${exe} PRIVATE GTest::gtest_main)
  endif()
  set(env
    "QT_QPA_PLATFORM=offscreen"
    "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu"
    "TZ=UTC" "LC_ALL=C.UTF-8"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_odr_violation=0"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  set(last 0)
  if(K_SHARDS)
    math(EXPR last "${K_SHARDS} - 1")
  endif()
  foreach(i RANGE ${last})
    set(t ${K_NAME})
    set(test_env ${env})
    if(K_SHARDS)
      math(EXPR part "${i} + 1")
      set(t ${K_NAME}_part${part})
      list(APPEND test_env "GTEST_TOTAL_SHARDS=${K_SHARDS}" "GTEST_SHARD_INDEX=${i}")
    endif()
    add_test(NAME ${t} COMMAND ${exe})
    set_tests_properties(${t} PROPERTIES TIMEOUT 900 ENVIRONMENT
      "${test_env};KESTRO_TEST_WORK_FOLDER=${CMAKE_BINARY_DIR}/test-work/${t}/")
    kestro_test_folders(${t})
  endforeach()
endfunction()

# Tests run with a temporary folder and a home of their own in the build
# folder; the test_folders_* entries empty both before the first test and
# check that they are empty again after the last (tests/CMakeLists.txt).
set(KESTRO_TEST_TMP ${CMAKE_BINARY_DIR}/test-folders/tmp)
set(KESTRO_TEST_HOME ${CMAKE_BINARY_DIR}/test-folders/home)
set(KESTRO_TEST_RUNTIME ${CMAKE_BINARY_DIR}/test-folders/runtime)
function(kestro_test_folders)
  foreach(t ${ARGN})
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT
      "TMPDIR=${KESTRO_TEST_TMP}" "HOME=${KESTRO_TEST_HOME}" "XDG_CONFIG_HOME=${KESTRO_TEST_HOME}/.config"
      "XDG_DATA_HOME=${KESTRO_TEST_HOME}/.local/share" "XDG_CACHE_HOME=${KESTRO_TEST_HOME}/.cache"
      "XDG_RUNTIME_DIR=${KESTRO_TEST_RUNTIME}"
      # no session bus: nothing reaches the desktop's keyring
      "DBUS_SESSION_BUS_ADDRESS=unix:path=${KESTRO_TEST_RUNTIME}/no-session-bus")
    set_property(TEST ${t} APPEND PROPERTY FIXTURES_REQUIRED kestro_test_folders)
  endforeach()
endfunction()

# kestro_fuzzers(PREFIX <executable prefix> TEST_PREFIX <test prefix> SEEDS <seed folder>
#                [MAX_LEN <bytes>] [INPUT_SECONDS <seconds>] NAMES <name>...)
# libFuzzer targets need clang with its fuzzer run-time, so every folder's
# fuzz targets are one small CMake project of their own (cmake/fuzz),
# configured and built here with clang by the target "fuzzers" (at most
# CMAKE_BUILD_PARALLEL_LEVEL jobs when that is set, as `make` sets it from
# JOBS); ctest runs every <PREFIX><name> briefly from the seeds in
# <SEEDS>/fuzz_<name>, on inputs of at most MAX_LEN bytes (4096 when not
# given); an input that runs longer than INPUT_SECONDS (10 when not given)
# fails the run as a hang. The calling folder enables testing first.
function(kestro_fuzzers)
  cmake_parse_arguments(F "" "PREFIX;TEST_PREFIX;SEEDS;MAX_LEN;INPUT_SECONDS" "NAMES" ${ARGN})
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 4096)
  endif()
  if(NOT F_INPUT_SECONDS)
    set(F_INPUT_SECONDS 10)
  endif()
  find_program(KESTRO_CLANGXX NAMES clang++ clang++-14)
  if(KESTRO_CLANGXX AND NOT DEFINED KESTRO_CLANG_FUZZER_WORKS)
    set(probe ${CMAKE_BINARY_DIR}/fuzz_probe.cpp)
    file(WRITE ${probe} "#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
    execute_process(COMMAND ${KESTRO_CLANGXX} -fsanitize=fuzzer,address,undefined ${probe} -o ${CMAKE_BINARY_DIR}/fuzz_probe
                    RESULT_VARIABLE probe_rc OUTPUT_QUIET ERROR_QUIET)
    if(probe_rc EQUAL 0)
      set(KESTRO_CLANG_FUZZER_WORKS ON CACHE INTERNAL "clang++ builds libFuzzer targets")
    else()
      set(KESTRO_CLANG_FUZZER_WORKS OFF CACHE INTERNAL "clang++ builds libFuzzer targets")
    endif()
  endif()
  if(NOT KESTRO_CLANG_FUZZER_WORKS)
    message(STATUS "clang++ with libFuzzer not found: ${F_PREFIX}* left out")
    return()
  endif()
  set(bin ${CMAKE_BINARY_DIR}/fuzz)
  if(NOT TARGET fuzzers)
    set(launcher "")
    if(CCACHE_PROGRAM)
      set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE_PROGRAM})
    endif()
    add_custom_command(OUTPUT ${bin}/CMakeCache.txt
      COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR}/cmake/fuzz -B ${bin} -G ${CMAKE_GENERATOR}
              -DCMAKE_CXX_COMPILER=${KESTRO_CLANGXX} ${launcher}
              -DKESTRO_UNITY=${KESTRO_UNITY} -DKESTRO_UNITY_BATCH=${KESTRO_UNITY_BATCH}
      COMMENT "Configuring the fuzz targets"
      VERBATIM)
    # The fuzz project's own build keeps its sources and headers up to date.
    add_custom_target(fuzzers ALL
      COMMAND ${CMAKE_COMMAND} --build ${bin}
      DEPENDS ${bin}/CMakeCache.txt
      COMMENT "Building the fuzz targets with clang"
      VERBATIM USES_TERMINAL)
  endif()
  foreach(name ${F_NAMES})
    # `make fuzz` (scripts/run-fuzzers.sh) runs each target of this list.
    set_property(GLOBAL APPEND PROPERTY KESTRO_FUZZ_LIST
                 "${F_PREFIX}${name} ${F_SEEDS}/fuzz_${name} ${F_MAX_LEN} ${F_INPUT_SECONDS}")
    get_property(list GLOBAL PROPERTY KESTRO_FUZZ_LIST)
    list(JOIN list "\n" list)
    file(WRITE ${bin}-targets.txt "${list}\n")
    add_test(NAME ${F_TEST_PREFIX}${name}
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/run_fuzzer.sh ${bin}/${F_PREFIX}${name} ${F_SEEDS}/fuzz_${name} 15 ${F_MAX_LEN}
                     ${F_INPUT_SECONDS})
    set_tests_properties(${F_TEST_PREFIX}${name} PROPERTIES TIMEOUT 300)
    kestro_test_folders(${F_TEST_PREFIX}${name})
  endforeach()
endfunction()
