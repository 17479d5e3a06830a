# kest_add_tests_and_fuzz(): a component's tests/ folder when tests are built
# and its fuzz/ folder when the libFuzzer targets are (KEST_FUZZ).
function(kest_add_tests_and_fuzz)
  if(KEST_BUILD_TESTS)
    add_subdirectory(tests)
  endif()
  if(KEST_FUZZ)
    add_subdirectory(fuzz)
  endif()
endfunction()
