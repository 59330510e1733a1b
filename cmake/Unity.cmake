# Each target compiles its files in batches, one compiler run per batch: the
# Qt, GoogleTest and standard headers (and their instrumented inline code) are
# compiled once per batch instead of once per file.
option(KESTRO_UNITY "Compile the files of each target in batches" ON)
set(KESTRO_UNITY_BATCH 8 CACHE STRING "Files per batch of a unity build")
if(KESTRO_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KESTRO_UNITY_BATCH})
  # A test fixture in a file's anonymous namespace is fine in a batch too.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

# The files of UnityAlone.txt compile on their own.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/UnityAlone.txt)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/UnityAlone.txt KESTRO_UNITY_ALONE REGEX "^[^#]")
get_filename_component(_kestro_top ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
list(TRANSFORM KESTRO_UNITY_ALONE PREPEND ${_kestro_top}/)
function(kestro_unity_alone)
  foreach(f ${ARGN})
    if(f IN_LIST KESTRO_UNITY_ALONE)
      set_source_files_properties(${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
