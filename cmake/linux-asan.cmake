# The linux-asan preset's set-up (used as its toolchain file: it runs before
# the project is configured). Mesa's software driver unloads itself before
# LeakSanitizer looks, which leaves its start-up blocks unattributed; every
# program of this build therefore links the driver as a needed library, so
# that it stays mapped and its globals still reach those blocks. Its file
# name is not its soname (libgallium_dri.so), hence the link that the
# programs' run path points at (in the cache, not the build tree), which
# `scripts/deps test` makes. The packages are made from the release build:
# the test preset leaves out the packaging tests.
set(MAREVIA_MESA_KEEP "$ENV{HOME}/.cache/marevia/mesa-keep/libgallium_dri.so")
if(NOT EXISTS "${MAREVIA_MESA_KEEP}")
  message(FATAL_ERROR "linux-asan: ${MAREVIA_MESA_KEEP} is missing; `scripts/deps test` makes it")
endif()
