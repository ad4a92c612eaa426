# The shared PNG writer, on both builds.
target_link_libraries(${target} PRIVATE marevia_png)
