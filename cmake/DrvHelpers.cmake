# drv_add_test(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>])
# One GoogleTest executable, run by CTest as one test carrying the folder's
# label (one process per executable keeps sanitizer start-up off the clock;
# --gtest_filter picks single cases when working on one).
function(drv_add_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE drvtestsupport ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}")
endfunction()

# drv_add_fuzzer(<name> SOURCE <file> LIBS <targets...> [CORPUS <dir>])
# With g++ the target links a standalone driver that replays the corpus under CTest;
# with DRV_FUZZ it links libFuzzer for real fuzzing.
function(drv_add_fuzzer name)
  cmake_parse_arguments(F "" "SOURCE;CORPUS" "LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCE})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(DRV_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE drvfuzzreplay)
    if(F_CORPUS)
      add_test(NAME ${name}.replay COMMAND ${name} ${F_CORPUS})
      set_tests_properties(${name}.replay PROPERTIES LABELS "fuzz-replay")
    endif()
  endif()
endfunction()
