# 7-Zip's C primitives arrive with `./dev deps` (Debian's 7zip source package) and are never
# committed. Look for them in the dependency cache unless the caller names a folder.
if(NOT SEVENZIP_C_DIR)
  if(DEFINED ENV{QVX_DEPS_DIR})
    set(_deps "$ENV{QVX_DEPS_DIR}")
  else()
    set(_deps "$ENV{HOME}/.cache/qvxsetup")
  endif()
  set(SEVENZIP_C_DIR "${_deps}/7zip/C" CACHE PATH "7-Zip's C folder (fetched by ./dev deps)")
endif()
if(NOT EXISTS "${SEVENZIP_C_DIR}/LzmaDec.c")
  message(FATAL_ERROR "7-Zip's C sources are missing in ${SEVENZIP_C_DIR}: run ./dev deps")
endif()

set(SEVENZIP_C_SOURCES
  7zCrc.c 7zCrcOpt.c CpuArch.c Alloc.c
  LzmaDec.c Lzma2Dec.c Lzma2DecMt.c Ppmd7.c Ppmd7Dec.c
  Bcj2.c Bra86.c Bra.c Delta.c
  Aes.c AesOpt.c Sha256.c Sha256Opt.c Md5.c
  LzmaEnc.c Lzma2Enc.c LzFind.c LzFindMt.c LzFindOpt.c MtCoder.c MtDec.c Threads.c 7zStream.c)
list(TRANSFORM SEVENZIP_C_SOURCES PREPEND "${SEVENZIP_C_DIR}/")
add_library(sevenzip_c STATIC ${SEVENZIP_C_SOURCES})
target_include_directories(sevenzip_c SYSTEM PUBLIC "${SEVENZIP_C_DIR}")
target_compile_options(sevenzip_c PRIVATE -O2 -w)
if(WIN32)
  # Only what the archiver DLL and the stub call is linked. On i686, as for our own code, no
  # unwind tables (x86_64's calling convention needs them).
  target_compile_options(sevenzip_c PRIVATE -ffunction-sections)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_compile_options(sevenzip_c PRIVATE -fno-asynchronous-unwind-tables)
  endif()
endif()
set_target_properties(sevenzip_c PROPERTIES POSITION_INDEPENDENT_CODE ON)
# 7-Zip reads and writes words at any alignment on x86 by design (CpuArch.h, Bra86.c, Bcj2.c,
# LzmaEnc.c), and LzFindOpt.c shifts negative values. In a sanitizer build exactly those checks
# are off, for its sources alone; ours keep every check.
if(CMAKE_C_FLAGS MATCHES "-fsanitize=[^ ]*undefined")
  target_compile_options(sevenzip_c PRIVATE -fno-sanitize=alignment)
  set_source_files_properties(${SEVENZIP_C_DIR}/LzFindOpt.c PROPERTIES COMPILE_OPTIONS -fno-sanitize=shift)
endif()

# Windows programs import system DLLs only: zlib is linked in, never taken from zlib1.dll.
if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
  if(ZLIB_LIBRARY_RELEASE MATCHES "\\.dll\\.a$")  # found by an earlier configuration
    unset(ZLIB_LIBRARY_RELEASE CACHE)
  endif()
endif()
find_package(ZLIB REQUIRED)
