# The temporary folder every test runs with (see DrvHelpers.cmake).
#   cmake -DMODE=setup -DDIR=<folder> -P TestTmpDir.cmake   empties it
#   cmake -DMODE=check -DDIR=<folder> -P TestTmpDir.cmake   fails listing what is left
if(MODE STREQUAL "setup")
  file(REMOVE_RECURSE ${DIR})
  file(MAKE_DIRECTORY ${DIR})
elseif(MODE STREQUAL "check")
  file(GLOB left LIST_DIRECTORIES true RELATIVE ${DIR} ${DIR}/* ${DIR}/.*)
  list(REMOVE_ITEM left . ..)
  if(left)
    list(SORT left)
    list(LENGTH left count)
    string(REPLACE ";" "\n  " listing "${left}")
    message(FATAL_ERROR "${count} entries left in the tests' temporary folder ${DIR}:\n  ${listing}")
  endif()
  message(STATUS "nothing left in ${DIR}")
else()
  message(FATAL_ERROR "MODE must be setup or check")
endif()
