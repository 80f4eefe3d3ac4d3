# vek_warnings(target): the project's warning set, errors when VEK_WERROR is on.
function(vek_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports false -Warray-bounds / -Wstringop-overflow on vector inserts.
    target_compile_options(${target} PRIVATE -Wno-error=array-bounds -Wno-error=stringop-overflow)
  endif()
  if(VEK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# vek_component(name SOURCES ... DEPS ...): one position-independent static
# library per component directory, named vek_<name>, with src/ on its include path.
function(vek_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(vek_${name} STATIC ${ARG_SOURCES})
  target_include_directories(vek_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vek_${name} PUBLIC ${ARG_DEPS})
  vek_warnings(vek_${name})
endfunction()

# vek_test(name SOURCES ... DEPS ... [ENVIRONMENT ...]): one GoogleTest binary
# registered with CTest, each test run with the given environment.
function(vek_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  vek_warnings(${name})
  if(ARG_ENVIRONMENT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# vek_add_present_subdirectories(dir ...): adds each listed directory that has
# a CMakeLists.txt, so components can land one at a time.
function(vek_add_present_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# vek_fuzz_replay(target SOURCES ... DEPS ...): the fuzz target's sources
# linked with a plain main as replay_<target>, registered with CTest to run
# the inputs under fuzz/regressions/<target>/ that fuzzing once found failing.
function(vek_fuzz_replay target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  file(GLOB inputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/regressions/${target}/*)
  add_executable(replay_${target} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp ${ARG_SOURCES})
  target_include_directories(replay_${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(replay_${target} PRIVATE ${ARG_DEPS})
  vek_warnings(replay_${target})
  add_test(NAME FuzzRegressions.${target} COMMAND replay_${target} ${inputs})
endfunction()
