# Depth and points in space from a map and a camera, in a library of their own: the I/O layer
# (calibration, point cloud files) speaks its Camera and CloudPoint without the engine's kernels.
add_library(stereoprobe_depth STATIC
  ${CMAKE_CURRENT_LIST_DIR}/depth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_colours.cpp)
stereoprobe_include_root(stereoprobe_depth engine)
target_compile_features(stereoprobe_depth PUBLIC cxx_std_20)
# Its points are the core's, the type the 3-D view draws.
target_link_libraries(stereoprobe_depth PUBLIC stereoprobe_core)

# The rectification check: a sparse search over disparities and row offsets, on the engine's
# snapshot and threads.
find_package(Threads REQUIRED)
add_library(stereoprobe_rectification STATIC ${CMAKE_CURRENT_LIST_DIR}/rectification.cpp)
target_link_libraries(stereoprobe_rectification PUBLIC stereoprobe_engine PRIVATE Threads::Threads)
# Its inner loop adds one window pixel's differences to every disparity lane, over contiguous
# arrays: GCC vectorises it once its cost model may weigh a loop of unknown length (at -O2 it
# only takes loops whose length it knows).
target_compile_options(stereoprobe_rectification PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fvect-cost-model=dynamic>)
