# The headers are made with the asset fixtures' encoders.
target_sources(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/assets/fixtures.cpp")
