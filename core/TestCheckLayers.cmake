# cmake -DWORK=<folder> -P TestCheckLayers.cmake
# The layer check on a small core: it names each file and header that reach
# up or across a floor, lets a source use an exception that a header may not
# use, and leaves tests alone.
set(core ${WORK}/core)
file(REMOVE_RECURSE ${WORK})
file(WRITE ${core}/object/GLow.h "#pragma once\n#include \"GHigh.h\"\n")
file(WRITE ${core}/object/GLow.cpp "#include \"GLow.h\"\n#include \"GRenderSession.h\"\n")
file(WRITE ${core}/object/GLowView.h "#pragma once\n  #  include \"GRenderSession.h\"\n")
file(WRITE ${core}/object/tests/LowTest.cpp "#include \"GHigh.h\"\n")
file(WRITE ${core}/pcl5e/GOne.cpp "#include \"GTwo.h\"\n#include \"GLow.h\"\n")
file(WRITE ${core}/pclxl/GTwo.h "#pragma once\n")
file(WRITE ${core}/session/GHigh.h "#pragma once\n#include \"GLow.h\"\n#include <GHigh.h>\n")
file(WRITE ${core}/session/GRenderSession.h "#pragma once\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DCORE=${core} -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake
  RESULT_VARIABLE failed ERROR_VARIABLE said)
file(REMOVE_RECURSE ${WORK})
string(REGEX MATCHALL "core/[a-z0-9]+/[A-Za-z]+\\.[a-z]+ includes [A-Za-z]+\\.h of core/[a-z0-9]+" faults "${said}")
set(expected
  "core/object/GLow.h includes GHigh.h of core/session"
  "core/object/GLowView.h includes GRenderSession.h of core/session"
  "core/pcl5e/GOne.cpp includes GTwo.h of core/pclxl")
list(SORT faults)
if(NOT failed OR NOT faults STREQUAL expected)
  message(FATAL_ERROR "the layer check said (exit ${failed}):\n${said}\nand should have named only:\n${expected}")
endif()
