# The bench makes its picture with the test fixtures' JPEG encoder.
target_sources(bench_jpeg PRIVATE "${PROJECT_SOURCE_DIR}/tests/assets/fixtures.cpp")
