# Helpers shared by every folder: one static library per core folder, one test program per
# test area, each discovered test labelled with its area so `ctest -L area` selects it.

function(kestrune_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
  if(KESTRUNE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # A batch's own file includes each .cpp file, so g++ would take a class of a .cpp file that
  # holds a type of its anonymous namespace for one that a header shares with other files.
  if(CMAKE_UNITY_BUILD)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(KESTRUNE_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=${KESTRUNE_SANITIZE} -fno-omit-frame-pointer)
    # g++ warns that Asio's atomic fences are not instrumented; Asio is not ours to change.
    if(KESTRUNE_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-tsan)
    endif()
    # An undefined-behaviour report stops the program, so it fails the test that hit it.
    if(KESTRUNE_SANITIZE MATCHES "undefined")
      target_compile_options(${target} PUBLIC -fno-sanitize-recover=undefined)
    endif()
    # Under AddressSanitizer g++ 12 reports values in libstdc++'s own std::regex and
    # std::function code as maybe uninitialized; none of it is ours to change.
    if(KESTRUNE_SANITIZE MATCHES "address" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    endif()
    target_link_options(${target} PUBLIC -fsanitize=${KESTRUNE_SANITIZE})
  endif()
endfunction()

# kestrune_compile_with_xlib(FILES...): files compiled in the calling folder that include Xlib, which
# defines None, Bool and Status as macros; each is compiled on its own, so the macros never
# reach the files after it in a batch.
function(kestrune_compile_with_xlib)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# kestrune_module(NAME DEPS ... [INCLUDE_ROOT dir]): a static library from every .cpp of the
# calling folder; headers are included by their path below INCLUDE_ROOT (core/src unless
# given), e.g. "dxtrade/push/frame.h".
function(kestrune_module name)
  cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "DEPS" ${ARGN})
  if(NOT ARG_INCLUDE_ROOT)
    set(ARG_INCLUDE_ROOT ${PROJECT_SOURCE_DIR}/core/src)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${ARG_INCLUDE_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  kestrune_compile_options(${name})
endfunction()

# The options of a GoogleTest program: the test code itself is compiled lightly (its speed
# is not what is measured; the code under test keeps the tree's options). A sanitizer tree
# compiles everything at its own level already. No precompiled header: g++ writes a different
# one at every build, so the files compiled with it would never be found in the compiler cache
# by another clone.
function(kestrune_test_program_options target)
  kestrune_compile_options(${target})
  if(NOT KESTRUNE_SANITIZE)
    target_compile_options(${target} PRIVATE -O1 -g1)
  endif()
endfunction()

# kestrune_test(AREA LIBS ... [ENVIRONMENT ...] [LABELS ...] [TIMEOUT seconds]): one GoogleTest
# program from the calling folder's .cpp files, its tests labelled AREA and any further
# LABELS; CTest ends a test that runs longer than TIMEOUT.
function(kestrune_test area)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;ENVIRONMENT;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target tests_${area})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  kestrune_test_program_options(${target})
  # Test discovery writes each property value out as separate words, so a list would keep
  # only its first entry: the further labels go on the folder, which gives them to its tests.
  set_property(DIRECTORY APPEND PROPERTY LABELS ${ARG_LABELS})
  set(timeout)
  if(ARG_TIMEOUT)
    set(timeout TIMEOUT ${ARG_TIMEOUT})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${area} ENVIRONMENT "${ARG_ENVIRONMENT}" ${timeout})
endfunction()

# Adds every direct subfolder of DIR that has a CMakeLists.txt, so a new folder needs no
# edit here.
function(kestrune_add_subfolders dir)
  file(GLOB lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  foreach(list ${lists})
    get_filename_component(folder ${list} DIRECTORY)
    add_subdirectory(${folder})
  endforeach()
endfunction()
