# kest_add_gtest(<name> SOURCES <file>... [LIBS <target>...]
#                [DEFINITIONS <def>...] [DEPENDS <target>...] [FIXTURES]
#                [MAIN <target>] [PREFIX <test-name prefix>] [TIMEOUT <seconds>]
#                [PROPERTIES <property> <value>...] [AS_ONE_TEST <test name>]
#                [FILTER <gtest filter>])
# One GoogleTest program: built with our warnings, linked with gtest_main
# (or the entry point MAIN names, e.g. one with a Qt event loop), and its
# tests found by ctest. FIXTURES gives it the test PDFs (KEST_FIXTURE_DIR)
# and builds them first. PROPERTIES are further properties of each test
# (ENVIRONMENT, RESOURCE_LOCK, LABELS, ...). AS_ONE_TEST runs the whole
# program as the one test of that name (tests that share a costly set-up).
# FILTER limits the tests ctest finds (e.g. "-Suite.*" for tests another
# entry runs under its own set-up).
function(kest_add_gtest name)
  cmake_parse_arguments(T "FIXTURES" "PREFIX;TIMEOUT;MAIN;AS_ONE_TEST;FILTER" "SOURCES;LIBS;DEFINITIONS;DEPENDS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_MAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} ${T_MAIN} GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  endif()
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
  set(properties ${T_PROPERTIES})
  if(T_TIMEOUT)
    list(APPEND properties TIMEOUT ${T_TIMEOUT})
  endif()
  if(T_AS_ONE_TEST)
    add_test(NAME ${T_AS_ONE_TEST} COMMAND ${name})
    if(properties)
      set_tests_properties(${T_AS_ONE_TEST} PROPERTIES ${properties})
    endif()
    return()
  endif()
  if(properties)
    set(properties PROPERTIES ${properties})
  endif()
  if(T_FILTER)
    set(filter TEST_FILTER "${T_FILTER}")
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${T_PREFIX}" DISCOVERY_TIMEOUT 60 ${filter} ${properties})
endfunction()
