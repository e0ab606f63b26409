# Scores of a map against ground truth, in a library of their own: the I/O layer (ground truth,
# error pictures) and the tools use GroundTruth without pulling in the engine's SIMD kernels.
# The regions, causes and confidences of a map read the engine's extras as plain arrays, so
# they live here too.
# The names of the scores and of the method's choices (names.h) live beside them, for the same
# readers and the window.
add_library(stereoprobe_scores STATIC
  ${CMAKE_CURRENT_LIST_DIR}/scores.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/confidence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/most_confident.cpp
  ${CMAKE_CURRENT_LIST_DIR}/map_regions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/step_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/names.cpp)
stereoprobe_include_root(stereoprobe_scores engine)
target_compile_features(stereoprobe_scores PUBLIC cxx_std_20)
# The sparsification curves are counted on a thread of their own beside the regions.
find_package(Threads REQUIRED)
target_link_libraries(stereoprobe_scores PRIVATE Threads::Threads)
# names.h reads the method's parameters from disparity.h, whose snapshot holds the core's planes.
target_link_libraries(stereoprobe_scores PUBLIC stereoprobe_core)
