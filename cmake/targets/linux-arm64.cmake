# 64-bit ARM (aarch64): the Raspberry Pi 4 and 5 under a 64-bit system, ARM servers.
set(KORV_TARGET_PROCESSOR aarch64)
set(KORV_TARGET_TRIPLE aarch64-linux-gnu)
set(KORV_DEB_ARCH arm64)
set(KORV_TARGET_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/../linux-cross.cmake)
