# Helpers every subsystem uses to declare its library, tests and programs.
#
# Our libraries are shared objects, linked with --no-as-needed: every library
# a program names is loaded, so classes that register themselves from a
# static initialiser are in their catalogues before main, whether or not
# anything names them. (Whole-archive static linking repeats an archive that
# two dependents share and fails with duplicate symbols.) Shared objects also
# keep the many test programs quick to link.

find_program(STEWARD_CCACHE ccache)
if(STEWARD_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${STEWARD_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${STEWARD_CCACHE})
endif()

include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" STEWARD_HAVE_LLD)
if(STEWARD_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_link_options(-Wl,--no-as-needed)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# The Debug flavour keeps line tables only: sanitizer reports and stack
# traces still give file and line for every frame, and the objects are a
# sixth smaller than with full debug information. Configure with
# -DSTEWARD_DEBUG_INFO=-g to see local variables in a debugger. (Given after
# CMake's own -g, so it wins.)
set(STEWARD_DEBUG_INFO -g1 CACHE STRING "Debug information flag of the Debug build type")
add_compile_options($<$<CONFIG:Debug>:${STEWARD_DEBUG_INFO}>)

if(STEWARD_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(STEWARD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Named from the build folder, where Ninja runs the compiler: an
    # absolute path would differ between clones and miss ccache every time.
    file(RELATIVE_PATH _steward_ignorelist ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/cmake/sanitizer-ignore.txt)
    add_compile_options(-fsanitize-ignorelist=${_steward_ignorelist})
    # UBSan's checks stop the program at an illegal instruction instead of
    # calling its runtime with a record of the check (all but the
    # dynamic-type check, which needs the runtime). Those records, one per
    # check, are pointers the loader must relocate in every library at
    # every start; without them a batch compiles about a sixth faster and
    # its object is a quarter smaller. AddressSanitizer reports the stop
    # with the stack (cmake/sanitizer-options.cpp), whose first frame is
    # the line and column of the check. -DSTEWARD_UBSAN_TRAP=OFF brings
    # back UBSan's own messages.
    option(STEWARD_UBSAN_TRAP "UBSan checks stop at an illegal instruction" ON)
    if(STEWARD_UBSAN_TRAP)
      add_compile_options(-fsanitize-trap=undefined -fno-sanitize-trap=vptr)
    endif()
  endif()
  add_link_options(-fsanitize=address,undefined)
endif()

# The runtime symbolizes a sanitizer report's stack only where it finds a
# symbolizer: on some machines it did not by itself ("invalid path to
# external symbolizer"), so it is named outright.
find_program(STEWARD_LLVM_SYMBOLIZER NAMES llvm-symbolizer-16 llvm-symbolizer HINTS /usr/lib/llvm-16/bin)

# _steward_sanitizer_options(TARGET): the options an AddressSanitizer program
# starts with (an executable's own, so every way of running it has them).
if(STEWARD_SANITIZE AND NOT STEWARD_SANITIZE STREQUAL "thread")
  add_library(steward_sanitizer_options OBJECT ${CMAKE_SOURCE_DIR}/cmake/sanitizer-options.cpp)
  if(STEWARD_LLVM_SYMBOLIZER)
    target_compile_definitions(steward_sanitizer_options PRIVATE
      "STEWARD_LLVM_SYMBOLIZER=\"${STEWARD_LLVM_SYMBOLIZER}\"")
  endif()
endif()
function(_steward_sanitizer_options target)
  if(TARGET steward_sanitizer_options)
    target_link_libraries(${target} PRIVATE steward_sanitizer_options)
  endif()
endfunction()

# Warnings are errors in the flavours CI builds (Debug: the sanitizer, thread
# and check flavours), never in the Release build a user makes with
# scripts/run: a newer compiler's warning, or one that only the optimiser
# raises, must not stop a user's build. STEWARD_WERROR overrides.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(_steward_werror_default OFF)
else()
  set(_steward_werror_default ON)
endif()
option(STEWARD_WERROR "Treat compiler warnings as errors" ${_steward_werror_default})
set(STEWARD_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(STEWARD_WERROR)
  list(APPEND STEWARD_WARNINGS -Werror)
endif()

# Unity build: each target compiles its sources in batches, one translation
# unit per batch, which more than halves the compile time (the standard
# library and our platform headers are parsed once per batch). File-local
# helpers therefore need names of their own within a target: give them a
# distinct name or a namespace named after the file's subject. A file joins
# no batch when it has source properties of its own (CMake leaves those out)
# or SKIP_UNITY_BUILD_INCLUSION, with a comment saying why.
# `scripts/build check` compiles every file on its own with STEWARD_UNITY=OFF,
# so a file that only builds thanks to its neighbours' includes fails there.
option(STEWARD_UNITY "Compile our targets as unity builds" ON)
# Batches of 16 cost about three quarters of two batches of 8 (measured on
# pairs of batches from ten targets, one core each), since our own
# headers a target's files share are parsed half as often.
set(STEWARD_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per unity batch")

# Precompiled headers (clang's unity flavours: Debug, ThreadSanitizer): the
# standard library headers and the platform layer's headers most files
# include, and for tests GoogleTest and the toolkit's screens, are parsed
# once per flavour instead of once per batch, which takes about a third off
# the compile time; templates they use are instantiated in the precompiled
# header too. CMake marks the precompiled header a system header, so the
# compiler's warnings in the platform headers listed come from the check
# flavour, which compiles every changed header on its own. A libraries' and a tests' header are built by two
# host targets, because a precompiled header only serves code compiled as it
# was (position-independent code for the shared libraries, position-
# independent executables for the tests). Only headers that seldom change
# belong here: a change to one of them, or to the list, recompiles everything. The check flavour
# has none (it exists to find a file that misses an include), nor has a
# target compiled with its own optimisation level: give that one
# DISABLE_PRECOMPILE_HEADERS. The Release build (GCC) keeps plain batches.
if(STEWARD_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(_steward_pch_default ON)
else()
  set(_steward_pch_default OFF)
endif()
option(STEWARD_PCH "Precompile the common headers (clang unity builds)" ${_steward_pch_default})
set(STEWARD_PCH_HEADERS <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint>
  <cstdio> <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional> <initializer_list> <iosfwd>
  <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <thread> <unordered_map>
  <utility> <variant> <vector>)
# The platform layer's foundation and graphics headers: nearly every file
# includes some of them, and they change seldom (a change to one already
# recompiles most of the tree).
foreach(_header Application Bundle Container Data Date Device Error FileManager NotificationCenter
    Object RunLoop ThreadAffinity URL UserDefaults Value)
  list(APPEND STEWARD_PCH_HEADERS ${CMAKE_SOURCE_DIR}/platform/foundation/${_header}.h)
endforeach()
foreach(_header Geometry GraphicsContext Image)
  list(APPEND STEWARD_PCH_HEADERS ${CMAKE_SOURCE_DIR}/platform/graphics/${_header}.h)
endforeach()
# Tests add the toolkit's screens and the test helpers most of them use.
set(STEWARD_PCH_TEST_HEADERS <gtest/gtest.h>)
foreach(_header foundation/testing/SpinRunLoop foundation/testing/TemporaryContainer
    foundation/testing/TemporaryFolder ui/Button ui/ImageView ui/Label ui/NavigationController
    ui/Screen ui/ViewController ui/Window)
  list(APPEND STEWARD_PCH_TEST_HEADERS ${CMAKE_SOURCE_DIR}/platform/${_header}.h)
endforeach()
if(STEWARD_PCH)
  # ccache can cache compiles that use a precompiled header only if the
  # header carries no time stamp (scripts/build sets ccache's matching
  # sloppiness).
  add_compile_options(-Xclang -fno-pch-timestamp)
  # A precompiled header records whether it was compiled with threads; the
  # targets that link GLib or Threads get -pthread, so everything does.
  add_compile_options(-pthread)
  # Likewise the instruction set: GTK's graphics library asks its users for
  # SSE2 arithmetic, which every x86-64 processor does anyway.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    add_compile_options(-msse -msse2 -mfpmath=sse)
  endif()
  add_library(steward_pch_library OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/host.cpp)
  target_compile_options(steward_pch_library PRIVATE ${STEWARD_WARNINGS})
  target_include_directories(steward_pch_library PRIVATE ${CMAKE_SOURCE_DIR})
  target_precompile_headers(steward_pch_library PRIVATE ${STEWARD_PCH_HEADERS})
  if(STEWARD_TESTS)
    add_executable(steward_pch_test ${CMAKE_SOURCE_DIR}/cmake/pch/test-host.cpp)
    target_compile_options(steward_pch_test PRIVATE ${STEWARD_WARNINGS})
    target_include_directories(steward_pch_test PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(steward_pch_test PRIVATE GTest::gtest_main)
    target_precompile_headers(steward_pch_test PRIVATE ${STEWARD_PCH_HEADERS} ${STEWARD_PCH_TEST_HEADERS})
  endif()
endif()

# _steward_reuse_pch(TARGET HOST): TARGET's batches start from HOST's
# precompiled header.
function(_steward_reuse_pch target host)
  if(STEWARD_PCH AND TARGET ${host})
    target_precompile_headers(${target} REUSE_FROM ${host})
  endif()
endfunction()

function(_steward_common target)
  target_compile_options(${target} PRIVATE ${STEWARD_WARNINGS})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  if(STEWARD_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${STEWARD_UNITY_BATCH_SIZE})
    # GCC warns of a class whose base or member has a file-local type unless
    # the class sits in the main file. In a batch no file is the main one, so
    # every pimpl and test fixture built on file-local types would be
    # flagged; the non-unity check build keeps the warning for headers.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# steward_library(NAME SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# PUBLIC_DEPS/PRIVATE_DEPS name our own libraries or imported targets such
# as PkgConfig::GLIB.
function(steward_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  _steward_common(${name})
  _steward_reuse_pch(${name} steward_pch_library)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# steward_test(NAME SOURCES ... DEPS ... [LABELS ...] [TIMEOUT s] [COST s] [SERIAL])
# COST: about how many seconds the test runs in the Debug flavour on a busy
# machine; CTest starts the costliest first, so a long test does not start
# last and keep the run waiting (it learns the figures after the first run).
function(steward_test name)
  if(NOT STEWARD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "SERIAL" "TIMEOUT;COST" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _steward_common(${name})
  _steward_sanitizer_options(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} steward_test_container GTest::gmock GTest::gtest_main)
  _steward_reuse_pch(${name} steward_pch_test)
  # The time-out only stops a hung test; a busy machine runs them several
  # times slower than an idle one.
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 900)
  endif()
  # One CTest entry per executable keeps start-up cost low; the cases run
  # in order inside it.
  set_target_properties(${name} PROPERTIES STEWARD_TEST_TIMEOUT ${ARG_TIMEOUT})
  # The thread-sanitizer flavour registers only its own tests
  # (cmake/StewardThreadSanitizer.cmake).
  if(STEWARD_SANITIZE STREQUAL "thread")
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "STEWARD_CAMERA=none;STEWARD_SOURCE_DIR=${CMAKE_SOURCE_DIR};STEWARD_RESOURCES=${CMAKE_SOURCE_DIR}/resources;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
  if(ARG_COST)
    set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
  endif()
endfunction()

# steward_executable(NAME SOURCES ... DEPS ...)
function(steward_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _steward_common(${name})
  _steward_sanitizer_options(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# steward_fuzz_test(NAME AREA [TAG tag] DEPS ...): the libFuzzer targets of
# AREA/fuzz, one for each seed corpus AREA/fuzz/corpus/CORPUS, built from
# AREA/fuzz/fuzz_TAG_CORPUS.cpp (TAG defaulting to AREA) and linked against
# DEPS, this flavour's own libraries; the test NAME runs each for a short
# fixed time on its corpus. Only the clang AddressSanitizer flavour builds
# them (the check flavour parses their files): the libraries carry the
# sanitizers but no coverage instrumentation, so libFuzzer is guided by the
# target's own file alone and the run mostly replays the corpora. Long,
# coverage-guided searches use the project fuzz/ (scripts/fuzz AREA SECONDS).
if(STEWARD_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT STEWARD_SANITIZE STREQUAL "thread")
  set(STEWARD_FUZZ_TARGETS ON)
else()
  set(STEWARD_FUZZ_TARGETS OFF)
endif()
# The fuzz targets' files are compiled for coverage, which a precompiled
# header must match: they start from one of their own (the libraries'
# headers, without the test framework).
if(STEWARD_FUZZ_TARGETS AND STEWARD_PCH)
  add_executable(steward_pch_fuzz ${CMAKE_SOURCE_DIR}/cmake/pch/fuzz-host.cpp)
  target_compile_options(steward_pch_fuzz PRIVATE ${STEWARD_WARNINGS} -fsanitize=fuzzer-no-link)
  target_link_options(steward_pch_fuzz PRIVATE -fsanitize=fuzzer)
  target_include_directories(steward_pch_fuzz PRIVATE ${CMAKE_SOURCE_DIR})
  target_precompile_headers(steward_pch_fuzz PRIVATE ${STEWARD_PCH_HEADERS})
endif()
function(steward_fuzz_test name area)
  if(NOT STEWARD_FUZZ_TARGETS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TAG" "DEPS" ${ARGN})
  set(tag ${area})
  if(ARG_TAG)
    set(tag ${ARG_TAG})
  endif()
  set(folder ${CMAKE_SOURCE_DIR}/${area}/fuzz)
  file(GLOB corpora LIST_DIRECTORIES true ${folder}/corpus/*)
  foreach(corpus ${corpora})
    if(NOT IS_DIRECTORY ${corpus})
      continue()
    endif()
    get_filename_component(corpus ${corpus} NAME)
    set(target fuzz_${tag}_${corpus})
    add_executable(${target} ${folder}/${target}.cpp)
    target_compile_options(${target} PRIVATE ${STEWARD_WARNINGS} -fsanitize=fuzzer-no-link)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
    # libFuzzer brings main; the private container keeps the run out of
    # the user's settings, as every test program's does.
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} steward_test_container)
    _steward_sanitizer_options(${target})
    _steward_reuse_pch(${target} steward_pch_fuzz)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endforeach()
  add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fuzz --targets ${CMAKE_BINARY_DIR}/fuzz
    ${area} 5 ${tag})
  # Without network facts: a typed IPv6 address gets scope 0 without
  # asking the system for its Wi-Fi interface at every input.
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS fuzz
    ENVIRONMENT "STEWARD_WIFI_INTERFACE=;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
endfunction()
