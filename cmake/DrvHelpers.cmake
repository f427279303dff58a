# Every test runs with TMPDIR pointing at one folder of the build tree, so
# whatever a test leaves in the temporary directory lands there. A setup test
# empties the folder before the tests of a run; a check that runs after all
# of them fails and lists whatever is left.
#
# A test that skips a read-back for want of its interpreter (gpcl6, gs) notes
# it in one file of the build tree; the setup test empties it, and a report
# run after every test says how many were skipped (it shows as skipped then).
set(DRV_TEST_TMPDIR ${CMAKE_BINARY_DIR}/test-tmp)
set(DRV_READBACK_SKIPS ${CMAKE_BINARY_DIR}/readback-skips.txt)
file(MAKE_DIRECTORY ${DRV_TEST_TMPDIR})
if(BUILD_TESTING)
  add_test(NAME drv.tmpdir.setup
    COMMAND ${CMAKE_COMMAND} -DMODE=setup -DDIR=${DRV_TEST_TMPDIR} -DSKIPS=${DRV_READBACK_SKIPS}
            -P ${CMAKE_CURRENT_LIST_DIR}/TestTmpDir.cmake)
  add_test(NAME drv.tmpdir.check
    COMMAND ${CMAKE_COMMAND} -DMODE=check -DDIR=${DRV_TEST_TMPDIR} -P ${CMAKE_CURRENT_LIST_DIR}/TestTmpDir.cmake)
  add_test(NAME drv.readback.skips
    COMMAND ${CMAKE_COMMAND} -DMODE=skips -DSKIPS=${DRV_READBACK_SKIPS} -P ${CMAKE_CURRENT_LIST_DIR}/TestTmpDir.cmake)
  set_tests_properties(drv.tmpdir.setup PROPERTIES FIXTURES_SETUP drv_tmpdir LABELS tmpdir)
  set_tests_properties(drv.tmpdir.check PROPERTIES FIXTURES_CLEANUP drv_tmpdir LABELS tmpdir)
  set_tests_properties(drv.readback.skips PROPERTIES FIXTURES_CLEANUP drv_tmpdir LABELS tmpdir
                       SKIP_REGULAR_EXPRESSION "read-backs were skipped")
endif()

# drv_use_test_tmpdir(<tests...>)
# Runs the tests with TMPDIR set to the checked folder; drv_add_test and
# drv_add_fuzzer do it for theirs, other add_test calls use this.
function(drv_use_test_tmpdir)
  foreach(test ${ARGN})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "TMPDIR=${DRV_TEST_TMPDIR}"
                 "DRV_READBACK_SKIPS=${DRV_READBACK_SKIPS}")
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED drv_tmpdir)
  endforeach()
endfunction()

# Test programs are most of the build. Most of a test source's compile time
# is the optimiser's and GoogleTest's headers, so test programs are built
# without optimisation and share one precompiled GoogleTest. The code under
# test keeps its own flags; the sanitizers stay on, but for UndefinedBehavior-
# Sanitizer's alignment and null checks on every pointer use of the test
# sources themselves, which take a quarter of a test source's compile (a
# null dereference still stops the test under AddressSanitizer).
set(DRV_TEST_COMPILE_OPTIONS -O0)
if(DRV_SANITIZE)
  list(APPEND DRV_TEST_COMPILE_OPTIONS -fno-sanitize=alignment,null)
endif()
if(NOT TARGET drvtestpch)
  set(pch_source ${CMAKE_BINARY_DIR}/drvtestpch.cpp)
  file(CONFIGURE OUTPUT ${pch_source} CONTENT "// GoogleTest, precompiled once for every test program.\n")
  add_library(drvtestpch OBJECT ${pch_source})
  # The header is only taken by compiles with the same code generation
  # flags, and test programs are position-independent executables.
  set_target_properties(drvtestpch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(drvtestpch PRIVATE ${DRV_TEST_COMPILE_OPTIONS} -fPIE)
  target_link_libraries(drvtestpch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(drvtestpch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endif()

# drv_add_test(<name> LABEL <labels...> SOURCES <files...> [LIBS <targets...>])
# One GoogleTest executable, run by CTest as one test carrying the folder's
# label (one process per executable keeps sanitizer start-up off the clock;
# --gtest_filter picks single cases when working on one).
function(drv_add_test name)
  cmake_parse_arguments(T "" "" "LABEL;SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${DRV_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM drvtestpch)
  target_link_libraries(${name} PRIVATE drvtestsupport ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}")
  drv_use_test_tmpdir(${name})
endfunction()

# drv_add_fuzzer(<name> SOURCE <file> LIBS <targets...> [CORPUS <dir>])
# With g++ the target links a standalone driver that replays the corpus under CTest;
# with DRV_FUZZ it links libFuzzer for real fuzzing.
function(drv_add_fuzzer name)
  cmake_parse_arguments(F "" "SOURCE;CORPUS" "LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCE})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  if(DRV_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE drvfuzzreplay)
    if(F_CORPUS)
      add_test(NAME ${name}.replay COMMAND ${name} ${F_CORPUS})
      set_tests_properties(${name}.replay PROPERTIES LABELS "fuzz-replay")
      drv_use_test_tmpdir(${name}.replay)
    endif()
  endif()
endfunction()
