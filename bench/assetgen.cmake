# The whole asset generation, as the build runs it.
target_link_libraries(bench_${name} PRIVATE assetgen_lib)
