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

# The kernel facade's steps on a user's 4000 x 3000 JPEG photo (decode and
# conversion included) against OpenCV doing the same steps in Python
# (python3-opencv) on the same files in the same run.
if(TARGET quadrix_kernel)
  steward_executable(bench_kernel_facade
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kernel/KernelFacadeBench.cpp
    DEPS quadrix_kernel quadrix_kernel_testing platform_graphics)
  target_compile_definitions(bench_kernel_facade PRIVATE
    KERNEL_BENCH_OPENCV_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/kernel/opencv_photo_steps.py")
endif()
