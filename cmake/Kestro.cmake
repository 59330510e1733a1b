# kestro_library(NAME <name> [DEPS ...] [UI_DEPS ...])
# Builds kestro_<name> from the *.cpp files of the current folder and its
# subfolders except ui/, and kestro_<name>_ui from ui/ (Qt, automoc).
function(kestro_library)
  cmake_parse_arguments(K "" "NAME" "DEPS;UI_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/ui/")
  list(FILTER srcs EXCLUDE REGEX "/tools/")
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set(lib kestro_${K_NAME})
  add_library(${lib} STATIC ${srcs} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC ${K_DEPS})

  file(GLOB_RECURSE uisrcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
  if(uisrcs)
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

# kestro_test(NAME <name> SOURCES_DIR <dir> DEPS ... [QT])
# One GoogleTest program per test folder; ui/ tests run offscreen with a QApplication.
function(kestro_test)
  cmake_parse_arguments(K "QT" "NAME;DIR" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${K_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(exe kestro_test_${K_NAME})
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${K_DEPS} GTest::gtest GTest::gmock)
  target_compile_definitions(${exe} PRIVATE KESTRO_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  if(K_QT)
    set_target_properties(${exe} PROPERTIES AUTOMOC ON)
    target_sources(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/qt_test_main.cpp)
    target_link_libraries(${exe} PRIVATE Qt6::Test Qt6::Widgets)
  else()
    target_link_libraries(${exe} PRIVATE GTest::gtest_main)
  endif()
  add_test(NAME ${K_NAME} COMMAND ${exe})
  set(env
    "QT_QPA_PLATFORM=offscreen"
    "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu"
    "TZ=UTC" "LC_ALL=C.UTF-8"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_odr_violation=0"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  set_tests_properties(${K_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900)
endfunction()
