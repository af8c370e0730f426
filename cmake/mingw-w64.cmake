# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (POSIX threads) against the sysroot that
# scripts/windows-sdk builds from Debian's source packages.
#
#   cmake -S . --preset windows-mingw          (or -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake)
#
# BRINDLO_WINDOWS_SYSROOT (a cache variable, else the environment variable of that name, else the
# folder `scripts/windows-sdk --print-sysroot` prints by default) is the Windows prefix: Qt, libpq,
# OpenSSL, libzip, zlib, expat, libdeflate, libxlsxwriter, GoogleTest and RapidJSON. Qt's host tools
# (moc, uic, rcc, lrelease) are Debian's own Linux Qt of the same version, under /usr.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_brindlo_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${_brindlo_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_brindlo_triplet}-g++-posix)
set(CMAKE_RC_COMPILER  ${_brindlo_triplet}-windres)
set(CMAKE_AR     /usr/bin/${_brindlo_triplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${_brindlo_triplet}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT BRINDLO_WINDOWS_SYSROOT)
  if(DEFINED ENV{BRINDLO_WINDOWS_SYSROOT})
    set(BRINDLO_WINDOWS_SYSROOT "$ENV{BRINDLO_WINDOWS_SYSROOT}")
  else()
    set(BRINDLO_WINDOWS_SYSROOT "/var/cache/brindlo/windows-sdk/current/sysroot")
  endif()
endif()
set(BRINDLO_WINDOWS_SYSROOT "${BRINDLO_WINDOWS_SYSROOT}" CACHE PATH
    "the Windows prefix that scripts/windows-sdk builds")
# try_compile projects get the toolchain file again, without the cache: hand the setting on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRINDLO_WINDOWS_SYSROOT)

set(CMAKE_FIND_ROOT_PATH /usr/${_brindlo_triplet} ${BRINDLO_WINDOWS_SYSROOT})
# The sysroot's include folder stands where /usr/include does on Linux: header-only libraries found
# there without a CMake package of their own (RapidJSON) are reached as they are on Linux.
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${BRINDLO_WINDOWS_SYSROOT}/include)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${BRINDLO_WINDOWS_SYSROOT}/include)
set(CMAKE_PREFIX_PATH ${BRINDLO_WINDOWS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's host tools: Debian's Linux Qt, whose CMake packages live in the multiarch folder.
if(NOT QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "")
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()

# pkg-config (the Linux one) reads only the sysroot's .pc files, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${BRINDLO_WINDOWS_SYSROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
