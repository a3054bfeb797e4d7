# The CI scripts' own tests: which changed files the check step parses.
if(STEWARD_TESTS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME check_changed_test
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_changed_test.py)
endif()
