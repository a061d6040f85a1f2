# kavo_bench_passes: the coder's training and compression passes beside the engine alone and
# FANN (where it is found, as for kavo_bench). Included from bench/CMakeLists.txt; build it
# in Release.
add_executable(kavo_bench_passes
  ${CMAKE_CURRENT_LIST_DIR}/bench_passes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/train_runners.cpp
  ${PROJECT_SOURCE_DIR}/tests/coder/plain_compress.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/reference_engine.cpp)
target_link_libraries(kavo_bench_passes PRIVATE kavo_coder)
target_compile_definitions(kavo_bench_passes PRIVATE
  KAVO_BENCH_PICTURE="${KAVO_PICTURES_DIR}/astronaut.bmp")
if(FANN_INCLUDE_DIR AND FANN_DOUBLE_LIBRARY)
  target_sources(kavo_bench_passes PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fann_pass.cpp)
  target_include_directories(kavo_bench_passes PRIVATE ${FANN_INCLUDE_DIR})
  target_link_libraries(kavo_bench_passes PRIVATE ${FANN_DOUBLE_LIBRARY} m)
  target_compile_definitions(kavo_bench_passes PRIVATE KAVO_BENCH_FANN=1)
endif()
