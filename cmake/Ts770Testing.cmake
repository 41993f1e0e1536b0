# GoogleTest for both trees, and one function to declare a test executable.
#
# Natively Debian's packaged GoogleTest is used. The Windows tree builds it from
# Debian's sources in /usr/src/googletest and runs every test under Wine through
# CMAKE_CROSSCOMPILING_EMULATOR (see cmake/mingw-w64-x86_64.cmake).

if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # The sources are third-party: their warnings are not ours to fix.
  foreach(t gtest gtest_main gmock gmock_main)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -w)
      if(NOT TARGET GTest::${t})
        add_library(GTest::${t} ALIAS ${t})
      endif()
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()

# Test programs build their own code at -O1: their sources are mostly assertion macros,
# whose optimisation was a good part of every tree's compile time and buys the tests
# nothing. The code under test keeps the build's optimisation in its own libraries.
# (A precompiled GoogleTest header was tried too: with the trees' compiles side by side,
# mapping it in cost GCC more than parsing the header.)
set(TS770_TEST_OPTIMISATION -O1)

# ts770_use_test_build(<target>): the test programs' compile settings, for a test
# executable declared with add_executable.
function(ts770_use_test_build name)
  target_compile_options(${name} PRIVATE ${TS770_TEST_OPTIMISATION})
endfunction()

# ts770_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#                 [ENVIRONMENT <VAR=value...>] [TIMEOUT <seconds>])
function(ts770_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  ts770_use_test_build(${name})
  # Tests look inside the library (its internal headers) on purpose. Its folders come
  # first on the include path: the simulator has headers of the same names (its own
  # reading of the register map), which its own sources include from their folder.
  if(TARGET ts770_lib_internals)
    target_link_libraries(${name} PRIVATE ts770_lib_internals)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
endfunction()
