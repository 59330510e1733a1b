# Checks that the C++ files changed in the working tree (against HEAD, and
# new files not ignored) follow the root .clang-format. A clean checkout has
# nothing changed and so checks nothing; without git or clang-format, or
# outside a git work tree, it checks nothing either.
#   cmake -DROOT=<source root> -P FormatCheck.cmake
cmake_minimum_required(VERSION 3.20)
find_program(GIT_EXE git)
find_program(CLANG_FORMAT_EXE clang-format)
if(NOT GIT_EXE OR NOT CLANG_FORMAT_EXE)
  message(STATUS "git or clang-format not found: nothing checked")
  return()
endif()
execute_process(COMMAND "${GIT_EXE}" -C "${ROOT}" diff --name-only --diff-filter=ACMR HEAD -- "*.cpp" "*.h"
                OUTPUT_VARIABLE changed RESULT_VARIABLE rc1 ERROR_QUIET)
execute_process(COMMAND "${GIT_EXE}" -C "${ROOT}" ls-files --others --exclude-standard -- "*.cpp" "*.h"
                OUTPUT_VARIABLE added RESULT_VARIABLE rc2 ERROR_QUIET)
if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0)
  message(STATUS "not a git work tree: nothing checked")
  return()
endif()
string(REGEX REPLACE "\n$" "" files "${changed}${added}")
if(files STREQUAL "")
  message(STATUS "no changed C++ file")
  return()
endif()
string(REPLACE "\n" ";" files "${files}")
list(TRANSFORM files PREPEND "${ROOT}/")
execute_process(COMMAND "${CLANG_FORMAT_EXE}" --dry-run -Werror --style=file ${files}
                RESULT_VARIABLE rc ERROR_VARIABLE problems)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Changed files not formatted (run clang-format -i on them):\n${problems}")
endif()
list(LENGTH files count)
message(STATUS "${count} changed C++ files formatted")
