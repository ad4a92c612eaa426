# Shared build helpers.

if(MSVC)
  message(FATAL_ERROR "MSVC is not a supported compiler; use the windows preset")
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# On in scripts/test: a warning fails the build there. Generated code opts
# out with -Wno-error on its own target.
option(MAREVIA_WERROR "Treat warnings in the project's code as errors" OFF)
if(MAREVIA_WERROR)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Werror>)
endif()
# The two builds must compute the same bits: no fused multiply-adds behind our back.
add_compile_options(-ffp-contract=off)
if(CMAKE_CROSSCOMPILING AND WIN32)
  # One self-contained .exe: no winpthread or libstdc++ DLLs to ship or to find under Wine.
  add_link_options(-static -static-libgcc -static-libstdc++)
  if(DEFINED ENV{MAREVIA_CACHE})
    set(MAREVIA_WIN_LIBS "$ENV{MAREVIA_CACHE}/win64" CACHE PATH "Cross-built libraries")
  else()
    set(MAREVIA_WIN_LIBS "$ENV{HOME}/.cache/marevia/win64" CACHE PATH "Cross-built libraries")
  endif()
  list(PREPEND CMAKE_FIND_ROOT_PATH "${MAREVIA_WIN_LIBS}")
  list(PREPEND CMAKE_PREFIX_PATH "${MAREVIA_WIN_LIBS}")
endif()

find_package(JPEG REQUIRED)
