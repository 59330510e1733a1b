# The tests' temporary folder and home (TMP, HOME): MODE=fresh empties both
# and makes the run-time folder (RUNTIME, owner only); MODE=check fails,
# naming what is there, unless both are empty.
if(MODE STREQUAL "fresh")
  file(REMOVE_RECURSE ${TMP} ${HOME} ${RUNTIME})
  file(MAKE_DIRECTORY ${TMP} ${HOME} ${RUNTIME})
  file(CHMOD ${RUNTIME} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  return()
endif()
set(left)
foreach(folder ${TMP} ${HOME})
  file(GLOB_RECURSE found LIST_DIRECTORIES true ${folder}/*)
  list(APPEND left ${found})
endforeach()
if(left)
  list(SORT left)
  list(JOIN left "\n  " shown)
  message(FATAL_ERROR "The tests left these in their temporary folder or home:\n  ${shown}")
endif()
