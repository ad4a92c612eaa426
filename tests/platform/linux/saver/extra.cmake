# test_platform_linux_saver: the X11/GLX back-end; its display tests skip
# without a display.
target_link_libraries(${target} PRIVATE marevia_linux_saver)
# A case run alone paints text without opening a display (the back-end
# releases the font caches when it closes one): they go at exit instead.
target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/platform/linux/release_font_caches.cpp")
