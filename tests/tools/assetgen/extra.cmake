# The generator's own tests link the generator library (a host tool).
target_link_libraries(${target} PRIVATE assetgen_lib)
