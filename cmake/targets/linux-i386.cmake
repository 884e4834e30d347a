# 32-bit x86 (Debian's i386, i686 and later). Its programs run here as they
# are: an x86-64 kernel runs 32-bit programs itself.
set(KORV_TARGET_PROCESSOR i686)
set(KORV_TARGET_TRIPLE i686-linux-gnu)
set(KORV_TARGET_MULTIARCH i386-linux-gnu)
set(KORV_DEB_ARCH i386)
set(KORV_TARGET_QEMU "")
include(${CMAKE_CURRENT_LIST_DIR}/../linux-cross.cmake)
