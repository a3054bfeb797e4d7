# steward_dnssd_test(NAME SOURCES ... DEPS ... [TIMEOUT s])
# A test that talks to a real avahi-daemon: CTest runs it through
# tests/support/netns-avahi.sh, which gives it a private network namespace,
# D-Bus system bus and daemon (see tests/support/ServiceDiscoveryFixture.h).
function(steward_dnssd_test name)
  if(NOT STEWARD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _steward_common(${name})
  _steward_sanitizer_options(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} platform_net_testing GTest::gmock GTest::gtest_main)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 180)
  endif()
  if(STEWARD_SANITIZE STREQUAL "thread")
    return()
  endif()
  add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/support/netns-avahi.sh $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "STEWARD_SOURCE_DIR=${CMAKE_SOURCE_DIR};STEWARD_RESOURCES=${CMAKE_SOURCE_DIR}/resources;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
endfunction()
