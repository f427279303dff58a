# cmake -DWORK=<folder> -P TestPublicHeaders.cmake
# A checkout under folders named tests and fuzz still has its headers checked:
# drv_public_headers on a small tree there finds its own headers, and only
# those of its tests and fuzz folders are left out.
include(${CMAKE_CURRENT_LIST_DIR}/DrvPublicHeaders.cmake)
set(root ${WORK}/tests/fuzz/checkout)
file(REMOVE_RECURSE ${WORK})
foreach(file core/object/GOne.h core/object/tests/Helper.h core/tests/deep/Deep.h toolslib/RWTwo.h
             toolslib/fuzz/Fuzz.h include/GThree.h include/byteorder/Order.h)
  file(WRITE ${root}/${file} "")
endforeach()
drv_public_headers(${root} found)
file(REMOVE_RECURSE ${WORK})
set(expected ${root}/core/object/GOne.h ${root}/include/GThree.h ${root}/include/byteorder/Order.h
             ${root}/toolslib/RWTwo.h)
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n  " found "${found}")
  message(FATAL_ERROR "a checkout under ${WORK}/tests/fuzz has the headers\n  ${found}\nto check on their own")
endif()
