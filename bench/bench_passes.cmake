# kavo_bench_passes: the coder's training and compression passes beside their bare learning
# steps. Included from bench/CMakeLists.txt; build it in Release.
add_executable(kavo_bench_passes
  ${CMAKE_CURRENT_LIST_DIR}/bench_passes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
  ${PROJECT_SOURCE_DIR}/tests/coder/plain_compress.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/reference_engine.cpp)
target_link_libraries(kavo_bench_passes PRIVATE kavo_coder)
target_compile_definitions(kavo_bench_passes PRIVATE
  KAVO_BENCH_PICTURE="${KAVO_PICTURES_DIR}/astronaut.bmp")
