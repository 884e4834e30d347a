# IBM Z (s390x): no BBS runs there; it is the big-endian machine whose
# tests show that nothing here takes the byte order for granted.
set(KORV_TARGET_PROCESSOR s390x)
set(KORV_TARGET_TRIPLE s390x-linux-gnu)
set(KORV_DEB_ARCH s390x)
set(KORV_TARGET_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/../linux-cross.cmake)
