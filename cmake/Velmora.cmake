# One library per source folder.
#
#   velmora_module(NAME table DEPS velmora_base velmora_expr [LIBS ...])
#
# Every *.cpp of the folder that does not end in _test.cpp (or _fuzz.cpp) goes into the
# library velmora_NAME; every *_test.cpp goes into one test program NAME_tests, registered
# with ctest test by test.  DEPS are the libraries this one builds on: they state the
# direction of the layers.
set(VELMORA_WARNINGS -Wall -Wextra -Werror)

# The whole program under AddressSanitizer and UndefinedBehaviorSanitizer (make test builds
# it so in a second build directory and fails on any report).
option(VELMORA_SANITIZE "Build with -fsanitize=address,undefined" OFF)
if(VELMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  # GCC's flow analysis gives false "may be used uninitialized" reports under the sanitizers.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND VELMORA_WARNINGS -Wno-maybe-uninitialized)
  endif()
endif()
# GCC 12 reports false -Wrestrict errors on std::string code at -O3 (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VELMORA_WARNINGS -Wno-restrict)
endif()

function(velmora_module)
  cmake_parse_arguments(M "" "NAME" "DEPS;LIBS;TEST_LIBS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_sources)
  set(test_sources)
  foreach(f IN LISTS all_sources)
    if(f MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${f})
    elseif(NOT f MATCHES "_fuzz\\.cpp$")
      list(APPEND lib_sources ${f})
    endif()
  endforeach()
  set(lib velmora_${M_NAME})
  if(lib_sources)
    add_library(${lib} STATIC ${lib_sources})
    target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_compile_options(${lib} PRIVATE ${VELMORA_WARNINGS})
    target_link_libraries(${lib} PUBLIC ${M_DEPS} ${M_LIBS})
  else()
    add_library(${lib} INTERFACE)
    target_include_directories(${lib} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${lib} INTERFACE ${M_DEPS} ${M_LIBS})
  endif()
  if(test_sources)
    add_executable(${M_NAME}_tests ${test_sources})
    target_compile_options(${M_NAME}_tests PRIVATE ${VELMORA_WARNINGS})
    target_link_libraries(${M_NAME}_tests PRIVATE ${lib} ${M_TEST_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${M_NAME}_tests PRIVATE
      VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VELMORA_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${M_NAME}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "VELMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()
endfunction()
