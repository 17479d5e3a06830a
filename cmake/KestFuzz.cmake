# libFuzzer targets (KEST_FUZZ=ON, with clang). Every library of the tree is
# compiled with the fuzzer's coverage, so that a target sees the branches of
# the code it feeds, not only its own. Each target is listed with its seed
# folder in fuzz-targets.txt of the build folder, which scripts/fuzz.sh reads.
if(KEST_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(kest_fuzz_targets)
endif()

# kest_fuzz_target(<name> SOURCES <files> LIBS <libraries> SEEDS <folder>)
function(kest_fuzz_target name)
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  kest_warnings(${name})
  add_dependencies(kest_fuzz_targets ${name})
  set_property(GLOBAL APPEND PROPERTY KEST_FUZZ_LIST "${name}\t$<TARGET_FILE:${name}>\t${F_SEEDS}")
endfunction()

# Writes the list of targets; called once every folder has been read.
function(kest_write_fuzz_list)
  get_property(targets GLOBAL PROPERTY KEST_FUZZ_LIST)
  list(JOIN targets "\n" text)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${text}\n")
endfunction()
