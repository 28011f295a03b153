# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads: std::thread and
# Qt's threads need them). The kit (scripts/windows/kit.sh) keeps a copy of this file in its
# install folder, which is then searched before the MinGW system root; DURNAK_WINDOWS_PREFIX in
# the environment names another.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-posix CACHE FILEPATH "")

if(DEFINED ENV{DURNAK_WINDOWS_PREFIX} AND NOT "$ENV{DURNAK_WINDOWS_PREFIX}" STREQUAL "")
  set(DURNAK_WINDOWS_PREFIX "$ENV{DURNAK_WINDOWS_PREFIX}")
else()
  set(DURNAK_WINDOWS_PREFIX "${CMAKE_CURRENT_LIST_DIR}")
endif()
set(CMAKE_FIND_ROOT_PATH ${DURNAK_WINDOWS_PREFIX} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees the Windows libraries only.
set(ENV{PKG_CONFIG_LIBDIR} "${DURNAK_WINDOWS_PREFIX}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
