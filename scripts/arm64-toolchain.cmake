# Cross-building for arm64 on an amd64 Debian with Debian's cross compiler
# and the arm64 -dev packages installed beside the native ones (multiarch:
# /usr/lib/aarch64-linux-gnu, no sysroot). scripts/test-arm64 uses it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Libraries and CMake packages are looked for under lib/aarch64-linux-gnu
# (the architecture above), never beside the native ones; so are pkg-config's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# Qt's build tools (moc, rcc, uic, lrelease, lupdate) are the native ones.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
# Qt looks its tool packages (LinguistTools) up beside this one; left to
# itself it finds the arm64 one, beside the arm64 Qt.
set(Qt6HostInfo_DIR /usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo)

# Programs built here run on this machine through the emulator: tests,
# and anything the build itself would run.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
