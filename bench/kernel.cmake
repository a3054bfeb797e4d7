# The image kernel's edge map and page detection against OpenCV's Canny and
# a resize, blur, Canny, contours and polygon pipeline on the same frames.
# OpenCV is used here only, and the program is built only when it is found.
find_package(OpenCV QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND AND TARGET quadrix_kernel_common)
  steward_executable(bench_kernel
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kernel/KernelBench.cpp
    DEPS quadrix_kernel_common quadrix_kernel_testing ${OpenCV_LIBS})
  target_include_directories(bench_kernel SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
else()
  message(STATUS "bench_kernel not built: OpenCV not found")
endif()
