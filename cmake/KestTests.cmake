# kest_add_gtest(<name> SOURCES <file>... [LIBS <target>...]
#                [DEFINITIONS <def>...] [DEPENDS <target>...] [FIXTURES]
#                [PREFIX <test-name prefix>] [TIMEOUT <seconds>])
# One GoogleTest program: built with our warnings, linked with gtest_main,
# and its tests found by ctest. FIXTURES gives it the test PDFs
# (KEST_FIXTURE_DIR) and builds them first.
function(kest_add_gtest name)
  cmake_parse_arguments(T "FIXTURES" "PREFIX;TIMEOUT" "SOURCES;LIBS;DEFINITIONS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  if(T_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  endif()
  if(T_FIXTURES)
    target_compile_definitions(${name} PRIVATE KEST_FIXTURE_DIR="${KEST_FIXTURE_DIR}")
    add_dependencies(${name} kest_fixtures)
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  kest_warnings(${name})
  set(properties)
  if(T_TIMEOUT)
    set(properties PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${T_PREFIX}" DISCOVERY_TIMEOUT 60 ${properties})
endfunction()
