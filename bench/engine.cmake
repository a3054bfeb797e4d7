# The photo enhancement engine against OpenCV's non-local means and bicubic
# resize. OpenCV is used here only, and the program is built only when it is
# installed.
find_package(OpenCV QUIET COMPONENTS core imgproc photo)
if(OpenCV_FOUND AND TARGET trux_engine)
  set(_engine_dir ${CMAKE_SOURCE_DIR}/PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices)
  steward_executable(bench_engine
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine/EngineBench.cpp ${_engine_dir}/tests/TestImages.cpp
    DEPS trux_engine ${OpenCV_LIBS})
  target_include_directories(bench_engine SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
else()
  message(STATUS "bench_engine not built: OpenCV not found")
endif()
