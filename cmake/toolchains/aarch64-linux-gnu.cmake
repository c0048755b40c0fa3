# 64-bit ARM Linux, cross-built on a Debian machine of another architecture: Debian's
# cross compiler, and the :arm64 libraries installed beside the machine's own (multiarch).
# What the build and the tests run of the built programs goes through qemu-user; the CPU
# it emulates is QEMU_CPU's, "max" (NEON, SVE and SVE2) when that is unset.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Debian's wrapper looks only in the arm64 pkg-config folders.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

# The libraries' loader, /lib/ld-linux-aarch64.so.1, comes from libc6:arm64, so the
# emulator needs no prefix of its own.
find_program(ORVO_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVO_QEMU_AARCH64})

# Build-machine programs (help2man, gzip, rsvg-convert) come from the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
