# Shared build helpers: every folder is one static library of the sources it holds,
# every test folder one GoogleTest executable.

# Unity builds: a target's C++ sources are compiled a batch at a time, each batch
# one generated file that includes them, so the heavy shared headers are parsed
# once a batch rather than once a file. The generated files include sources by
# their path from the repository root, never an absolute one, so that two
# checkouts make the same files and ccache shares their objects.
option(QOR_UNITY "Compile sources in batches (unity build)" ON)
set(QOR_UNITY_BATCH_SIZE 8 CACHE STRING "Sources in one unity batch")

# qor_unity_sources(TARGET SOURCES_VAR): replaces the C++ sources in SOURCES_VAR
# by the batches that include them; the sources stay in the target as headers.
function(qor_unity_sources target sources_var)
  if(NOT QOR_UNITY)
    return()
  endif()
  set(cxx ${${sources_var}})
  list(FILTER cxx INCLUDE REGEX "\\.cpp$")
  list(SORT cxx)
  list(LENGTH cxx count)
  if(count LESS 2)
    return()
  endif()
  set(result ${${sources_var}})
  list(FILTER result EXCLUDE REGEX "\\.cpp$")
  math(EXPR last "${count} - 1")
  set(batch 0)
  foreach(first RANGE 0 ${last} ${QOR_UNITY_BATCH_SIZE})
    list(SUBLIST cxx ${first} ${QOR_UNITY_BATCH_SIZE} members)
    set(content "")
    foreach(source IN LISTS members)
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
      string(APPEND content "#include \"${relative}\"\n")
    endforeach()
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity_${batch}.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
    list(APPEND result ${file})
    math(EXPR batch "${batch} + 1")
  endforeach()
  set_source_files_properties(${cxx} PROPERTIES HEADER_FILE_ONLY ON)
  list(APPEND result ${cxx})
  set(${sources_var} ${result} PARENT_SCOPE)
endfunction()

# qor_library(NAME [DEPS lib...] [PRIVATE_DEPS lib...] [SUBDIRS dir...] [OPTIMIZED] [ALONE file...])
# Builds the .cpp files of the current folder (and of the named subfolders, for
# a library kept in parts) into a static library. Headers are included by their
# path from the repository root ("platform/foundation/Value.h").
# OPTIMIZED: compiled with -O2 in Debug too, sanitizers kept, for the inner loops
# that every test goes through (pixels, the layout solver, line breaking);
# unoptimised they cost the display suites a tenth of their time and the
# solver's and the typesetter's own tests a third to a half.
# ALONE: sources (of the current folder) compiled outside the unity batches, for
# the lighter programs that link them: a batch is one object, and linking one of
# its sources would bring its neighbours' libraries too.
function(qor_library name)
  cmake_parse_arguments(ARG "OPTIMIZED" "" "DEPS;PRIVATE_DEPS;SUBDIRS;ALONE" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(subdir IN LISTS ARG_SUBDIRS)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${subdir}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  if(NOT sources)
    # A folder whose first sources are still to come.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  list(TRANSFORM ARG_ALONE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(ARG_ALONE)
    list(REMOVE_ITEM sources ${ARG_ALONE})
  endif()
  qor_unity_sources(${name} sources)
  add_library(${name} STATIC ${sources} ${ARG_ALONE})
  if(ARG_OPTIMIZED)
    target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O2>)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads PRIVATE ${ARG_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY QOR_LIBRARIES ${name})
endfunction()

# qor_test(NAME [DEPS lib...] [LABELS label...] [DISPLAY])
# One GoogleTest executable of the .cpp files of the current test folder, its
# tests registered with CTest one by one so that `ctest -j` spreads them.
# Label a suite "tsan" to have scripts/test run it once more under ThreadSanitizer:
# those of its tests that started a thread of ours under AddressSanitizer
# (tests/support/NoteThreadedTests.cpp). Each test carries its executable's
# name as its CTest label.
# DISPLAY: every test runs under its own X server (scripts/with-display, which
# also tells the sanitizers what the display libraries keep), side by side with
# the others.
function(qor_test name)
  cmake_parse_arguments(ARG "DISPLAY" "" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  qor_unity_sources(${name} sources)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} qor_testing qor_test_settle qor_test_threads GTest::gmock GTest::gtest_main)
  # Paths reach tests through the environment, not the compile line, so that
  # objects stay identical between checkouts and ccache can share them.
  if(ARG_DISPLAY)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/scripts/with-display")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      LABELS ${name}
      ENVIRONMENT "QOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  set_property(GLOBAL APPEND PROPERTY QOR_TEST_TARGETS ${name})
  if("tsan" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY QOR_TSAN_TARGETS ${name})
  endif()
endfunction()

# qor_benchmark(NAME SOURCE DEPS lib...)
function(qor_benchmark name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN} benchmark::benchmark)
endfunction()

# qor_fuzzer(NAME SOURCE [DEPS lib...])
# A libFuzzer target of SOURCE (from the repository root) and the current
# folder's sources, compiled in so that the fuzzer sees their coverage. Built
# only with -DQOR_FUZZ=ON and clang (-DCMAKE_CXX_COMPILER=clang++); never run by the tests.
function(qor_fuzzer name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT QOR_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${PROJECT_SOURCE_DIR}/${source} ${sources})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
