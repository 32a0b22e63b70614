# Cross-building for 64-bit Windows with Debian's MinGW-w64 compilers. The
# posix flavour carries std::thread and std::mutex, which the win32 flavour
# lacks. Used for the MinGW Qt and for the windows preset alike.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WRIGHT_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${WRIGHT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WRIGHT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${WRIGHT_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW sysroot and the prefixes given on
# the command line (the MinGW Qt); programs run during the build are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${WRIGHT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
