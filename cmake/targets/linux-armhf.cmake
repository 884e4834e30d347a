# 32-bit ARM, ARMv7 with hard float (Debian's armhf): the Raspberry Pi 2, 3
# and 4 under a 32-bit system. Not the ARMv6 of the first Pi and the Pi Zero.
set(KORV_TARGET_PROCESSOR armv7l)
set(KORV_TARGET_TRIPLE arm-linux-gnueabihf)
set(KORV_DEB_ARCH armhf)
set(KORV_TARGET_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/../linux-cross.cmake)
