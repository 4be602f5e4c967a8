# Helpers shared by every folder: one static library per core folder, one test program per
# test area, each discovered test labelled with its area so `ctest -L area` selects it.

function(kestrune_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
  if(KESTRUNE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(KESTRUNE_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=${KESTRUNE_SANITIZE} -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=${KESTRUNE_SANITIZE})
  endif()
endfunction()

# kestrune_module(NAME DIR DEPS ...): a static library from every .cpp in DIR.
function(kestrune_module name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  kestrune_compile_options(${name})
endfunction()

# kestrune_test(AREA DIR LIBS ... [ENVIRONMENT ...]): one GoogleTest program from DIR/*.cpp.
function(kestrune_test area)
  cmake_parse_arguments(ARG "" "DIR" "LIBS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  set(target tests_${area})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  kestrune_compile_options(${target})
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${area} ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()
