# The window's figures: an aiming click at radius 10 and a load, both on 2048 x 1536 frames,
# through real events on Qt's offscreen platform (set by the program when not set already).
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
add_executable(stereoprobe_window_bench window_bench.cpp window_bench_main.cpp)
target_link_libraries(stereoprobe_window_bench PRIVATE
  stereoprobe_window stereoprobe_automation stereoprobe_samples Qt6::Test benchmark::benchmark)

# The second page's map: built through the window against the engine alone; the first page's
# pointer readout and a cancel while a build runs.
add_executable(stereoprobe_map_window_bench disparity_window_bench.cpp window_bench_main.cpp)
target_link_libraries(stereoprobe_map_window_bench PRIVATE
  stereoprobe_window stereoprobe_automation stereoprobe_samples Qt6::Test benchmark::benchmark)

# The page "3D": frames of the point cloud view while a drag orbits it and at rest. OpenGL needs
# a display: run it under xvfb-run with QT_QPA_PLATFORM=xcb (see the file's head).
add_executable(stereoprobe_cloud_bench cloud_view_bench.cpp window_bench_main.cpp)
target_link_libraries(stereoprobe_cloud_bench PRIVATE
  stereoprobe_toolkit stereoprobe_depth stereoprobe_samples Qt6::Test benchmark::benchmark)
