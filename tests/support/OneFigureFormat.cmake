# Checks that the whole-money pattern with a dash for zero ("###,###;
# (###,###); -" and its spellings) is written out in one place only (platform/FigureFormat.h), so zero looks the same in every
# screen, report and export: any other file that spells one out fails.
#   cmake -DROOT=<source root> -P OneFigureFormat.cmake
cmake_minimum_required(VERSION 3.20)
set(problems)
foreach(layer platform common model data reports app regression)
  file(GLOB_RECURSE sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  foreach(source ${sources})
    if(source MATCHES "/platform/FigureFormat\\.h$")
      continue()
    endif()
    file(STRINGS "${source}" lines REGEX "\"###,###(,###)*;\\(#+,###(,###)*\\); ?-\"")
    foreach(line ${lines})
      file(RELATIVE_PATH rel "${ROOT}" "${source}")
      string(STRIP "${line}" line)
      string(REPLACE ";" "\\;" line "${line}")
      list(APPEND problems "${rel}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Money patterns written out of platform/FigureFormat.h:\n  ${text}\n"
                      "Use FigureFormat::Money (or its siblings) instead.")
endif()
message(STATUS "Money patterns come from platform/FigureFormat.h only")
