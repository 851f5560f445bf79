# One library per source folder; tests are one executable per test file so
# that a failing file is easy to spot and files build in parallel.

set(PROJECT_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
# Test programs keep line tables only (file and line in backtraces and
# sanitizer reports): full debug information made their objects four times
# larger and their compile half as slow again, and they are most of the build.
set(TEST_DEBUG_INFO $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
# The test files themselves are compiled without optimisation: their time
# goes into the libraries under test, which keep the build's level, and
# optimising them was a third of their compile time. (At -O1 and above the
# compiler also misreports std::string copies inlined from a precompiled
# header as out of bounds.)
set(TEST_OPTIMIZATION -O0)

# project_test_pch()   (once, before the first project_tests)
# Every test file reads GoogleTest and much of the standard library before a
# line of its own. tests/test_pch.h is compiled once into a precompiled
# header that every test program reuses. The compiler takes a precompiled
# header only into compiles with the options it was made with, so its host
# has the test programs' own: the same warnings, debug information and
# optimisation, and -fPIE like an executable (a library gets -fPIC).
# Per-program definitions (picture folders and the like) do not matter, as
# none of them appears in these headers.
function(project_test_pch)
  # The header is compiled for the languages of the host's sources: one
  # empty C++ file.
  set(host ${CMAKE_CURRENT_BINARY_DIR}/test_pch_host.cpp)
  file(CONFIGURE OUTPUT ${host} CONTENT "// Host of the test programs' precompiled header.\n")
  add_library(test_pch OBJECT ${host})
  set_target_properties(test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(test_pch PRIVATE -fPIE ${PROJECT_WARNINGS} ${TEST_DEBUG_INFO} ${TEST_OPTIMIZATION})
  target_link_libraries(test_pch PRIVATE GTest::gtest)
  target_precompile_headers(test_pch PRIVATE ${PROJECT_SOURCE_DIR}/tests/test_pch.h)
endfunction()

# A library's files are compiled in batches, each batch one compiler run
# over one generated file that includes them (a unity build): the files
# share most of their headers and the inline code those headers expand to,
# so the program and its libraries build in less than half the compile time
# they took with a compiler run per file. The price is that names a file
# keeps to itself (anonymous namespaces, statics, file-scope
# using-directives) meet the other files of its batch, so they must be
# distinct within a library; PROJECT_UNITY_BATCH_SIZE=0 puts a whole library
# in one batch, which shows every such clash at once. PROJECT_UNITY_BUILD=OFF
# compiles each file on its own, which is quicker when one file is edited
# over and over.
option(PROJECT_UNITY_BUILD "Compile each library's files in batches" ON)
set(PROJECT_UNITY_BATCH_SIZE 16 CACHE STRING "Files per batch of a library (0: the whole library)")

# project_library(<name> <SHARED|STATIC> [DEPS libs...])
# Sources: every .cpp below the current folder.
function(project_library name kind)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} ${kind} ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${PROJECT_WARNINGS})
  if(PROJECT_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${PROJECT_UNITY_BATCH_SIZE})
  endif()
  # Every symbol a shared library exports is looked up by the dynamic loader
  # at each start, and each call or vtable slot that could be interposed
  # costs one more. Inline member functions are compiled into every user
  # anyway and need no export (their static locals stay shared), and calls
  # within a library bind to its own functions at link time; data (vtables,
  # type information, static members) keeps one shared copy across the
  # program, its libraries and the plug-in modules.
  #
  # The loader also writes every address in a library that needs the load
  # address added (vtables, tables of pointers), and each page it writes is
  # copied for the process: page faults, not the loader's own work, are most
  # of what the libraries cost at each start. The link drops the sections
  # nothing reaches, most of what the Crypto++ objects linked into the
  # foundation library bring along (a third of the framework's relocations).
  # (Packed relocations, -z pack-relative-relocs, would halve the tables the
  # loader reads, but mold 1.10 writes them without the version glibc
  # requires, and the libraries would not load.)
  #
  # Calls stay bound lazily: with -z now the loader resolves the libraries'
  # three thousand call slots before main, most of them for calls a start
  # never makes, and the first window came no sooner (measured side by side
  # with the start-up benchmark's floors).
  if(kind STREQUAL "SHARED")
    target_compile_options(${name} PRIVATE -fvisibility-inlines-hidden -fno-semantic-interposition)
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions -Wl,--gc-sections)
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} ${ARG_DEPS})
  endif()
endfunction()

# project_tests(<folder> DEPS libs...)
# Every *_test.cpp in the folder becomes its own test executable.
function(project_tests prefix)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  if(support)
    add_library(${prefix}_test_support STATIC ${support})
    target_link_libraries(${prefix}_test_support PUBLIC GTest::gtest ${ARG_DEPS})
    target_include_directories(${prefix}_test_support PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${prefix}_test_support PRIVATE ${PROJECT_WARNINGS} ${TEST_DEBUG_INFO})
    set(support_lib ${prefix}_test_support)
  endif()
  # children/*.cpp: helper programs that tests start as second processes;
  # they land in the program folder beside the tests.
  file(GLOB children CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/children/*.cpp)
  foreach(file ${children})
    get_filename_component(stem ${file} NAME_WE)
    add_executable(${prefix}_child_${stem} ${file})
    target_link_libraries(${prefix}_child_${stem} PRIVATE ${ARG_DEPS})
    target_include_directories(${prefix}_child_${stem} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${prefix}_child_${stem} PRIVATE ${PROJECT_WARNINGS} ${TEST_DEBUG_INFO})
  endforeach()
  foreach(file ${tests})
    get_filename_component(stem ${file} NAME_WE)
    set(target ${prefix}_${stem})
    add_executable(${target} ${file})
    target_link_libraries(${target} PRIVATE ${support_lib} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main
                                            test_private_runtime)
    target_compile_options(${target} PRIVATE ${PROJECT_WARNINGS} ${TEST_DEBUG_INFO} ${TEST_OPTIMIZATION})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_precompile_headers(${target} REUSE_FROM test_pch)
    # LeakSanitizer's exit scan crashes in processes that ran WebKit's
    # threads; those programs list themselves in NO_LEAK_CHECK_TESTS.
    # NO_PRETTY_VALUES: a parameterised case is named by its name generator
    # ("Modes/MainWindowEndTest.OnlyClosingForGoodFinishesTheModules/lite"),
    # not by the parameter's bytes, which hold pointers and change from build
    # to build.
    if(PROJECT_TEST_ENVIRONMENT)
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120
                           ENVIRONMENT "${PROJECT_TEST_ENVIRONMENT}")
    elseif(stem IN_LIST NO_LEAK_CHECK_TESTS)
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120
                           ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0")
    else()
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120)
    endif()
  endforeach()
endfunction()

# project_clock_test(<target> <source> DEPS libs...)
# A test program whose tests run on a clock that runs fast: its own main
# sets PLATFORM_CLOCK and starts the program again
# (platform/testing/scheduled_clock.h), so it stays out of project_tests,
# whose programs take GoogleTest's main.
function(project_clock_test target source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest test_private_runtime)
  target_compile_options(${target} PRIVATE ${PROJECT_WARNINGS} ${TEST_DEBUG_INFO} ${TEST_OPTIMIZATION})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_precompile_headers(${target} REUSE_FROM test_pch)
  if(PROJECT_TEST_ENVIRONMENT)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120
                         ENVIRONMENT "${PROJECT_TEST_ENVIRONMENT}")
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120)
  endif()
endfunction()
