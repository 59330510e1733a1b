# Checks that the whole-money pattern with a dash for zero ("###,###;
# (###,###); -" and its spellings) is written out in one place only (platform/FigureFormat.h), so zero looks the same in every
# screen, report and export: any other file that spells one out fails; the
# Excel export (reports/export) spells out no number pattern at all.
#   cmake -DROOT=<source root> -P OneFigureFormat.cmake
cmake_minimum_required(VERSION 3.20)
set(problems)
# Adds each line of the sources that matches APattern to the problems.
function(find_written_out APattern)
  foreach(source ${ARGN})
    if(source MATCHES "/platform/FigureFormat\\.h$")
      continue()
    endif()
    file(STRINGS "${source}" lines REGEX "${APattern}")
    foreach(line ${lines})
      file(RELATIVE_PATH rel "${ROOT}" "${source}")
      string(STRIP "${line}" line)
      string(REPLACE ";" "\\;" line "${line}")
      list(APPEND problems "${rel}: ${line}")
    endforeach()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()
foreach(layer platform common model data reports app regression)
  file(GLOB_RECURSE sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  find_written_out("\"###,###(,###)*;\\(#+,###(,###)*\\); ?-\"" ${sources})
endforeach()
# The Excel export writes number formats made from those patterns only: no
# number pattern with grouping, decimals or a per cent sign is written out there.
file(GLOB_RECURSE sources "${ROOT}/reports/export/*.h" "${ROOT}/reports/export/*.cpp")
find_written_out("\"[#0]+[,.][#0,.]*[;%\\]" ${sources})
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Money patterns written out of platform/FigureFormat.h:\n  ${text}\n"
                      "Use FigureFormat::Money (or its siblings) instead.")
endif()
message(STATUS "Money patterns come from platform/FigureFormat.h only")
