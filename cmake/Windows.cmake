# Settings shared by every Windows target of the build.

# Windows 95 is the target: headers describe its structures and functions.
add_compile_definitions(WINVER=0x0400 _WIN32_WINDOWS=0x0400 _WIN32_WINNT=0x0400 _WIN32_IE=0x0200
                        NOMINMAX)

# Product code: no warnings, no C++ exceptions, no RTTI. Tests relax the last two.
set(NORVO_PRODUCT_FLAGS -Wall -Wextra -Werror -fno-exceptions -fno-rtti)
# The optimisation of the i686 product code, the build that ships (docs/PERFORMANCE.md).
set(NORVO_SHIPPED_OPTIMISATION -Os CACHE STRING "Optimisation of the shipped i686 code")

# Static runtime: the programs then import nothing but the system's DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)
# No link time in the image header: the same sources give the same bytes, and so the same
# disk images.
add_link_options(-Wl,--no-insert-timestamp)
# libgcc (64-bit division on i686, stack probes) closes every link line after the system's
# import libraries: the programs that ship link with -nostdlib, so the compiler adds neither.
string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " -lgcc")

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  # Every processor Windows 95 runs on, down to the 386DX: the compiler's default (Pentium
  # Pro) would use cmov and fcomi, a 486's cmpxchg and xadd fault on a 386. The one atomic
  # read-and-write the code uses is the exchange (engine/support/spin_lock.h); a
  # compare-and-swap would not even link, as the 386 has no instruction for it.
  # Tuned for the Pentium, the processor most Windows 95 machines had. (Tests, which never
  # ship, take the 486 for GoogleTest's atomic operations: tests/CMakeLists.txt.)
  add_compile_options(-march=i386 -mtune=pentium)
  # The image that ships is small: optimised for size (docs/PERFORMANCE.md says why), and no
  # unwinding tables, which only exceptions would read. Tests keep the build type's level.
  list(APPEND NORVO_PRODUCT_FLAGS ${NORVO_SHIPPED_OPTIMISATION} -fno-asynchronous-unwind-tables
       -fno-unwind-tables)
  # libgcc as the shipped programs link it: the same library without its unwinding tables,
  # which its arithmetic helpers and stack probe would otherwise bring into the image.
  set(NORVO_SHIPPED_LIBGCC_DIR ${CMAKE_BINARY_DIR}/shipped-libgcc)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
                  OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(MAKE_DIRECTORY ${NORVO_SHIPPED_LIBGCC_DIR})
  execute_process(COMMAND ${MINGW_TRIPLE}-objcopy --remove-section=.eh_frame ${libgcc}
                          ${NORVO_SHIPPED_LIBGCC_DIR}/libgcc.a
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot make libgcc without unwinding tables from ${libgcc}")
  endif()
  # Windows 95 refuses images that ask for a newer system than 4.0.
  add_link_options(-Wl,--major-subsystem-version,4,--minor-subsystem-version,0
                   -Wl,--major-os-version,4,--minor-os-version,0)
  set(NORVO_MACHINE i686)
  set(NORVO_PE_FORMAT pei-i386)
else()
  set(NORVO_MACHINE x86_64)
  set(NORVO_PE_FORMAT pei-x86-64)
endif()

find_program(NORVO_OBJDUMP ${MINGW_TRIPLE}-objdump REQUIRED)

# The image's entry point of the programs that ship (engine/support/program_start.cpp); i686 names carry an
# underscore.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  set(NORVO_ENTRY _ProgramStart)
else()
  set(NORVO_ENTRY ProgramStart)
endif()

# The host programs the build runs (artwork generator), built with the host compiler.
include(ExternalProject)
set(NORVO_HOST_DIR ${CMAKE_BINARY_DIR}/host)
set(NORVO_MKART ${NORVO_HOST_DIR}/tools/mkart/mkart)
ExternalProject_Add(host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${NORVO_HOST_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${NORVO_MKART})

# Wine runs the test programs in the build tree's prefix (scripts/winebed makes it): the
# host's 64-bit Wine, or 32-bit Wine in the emulated i386 bed (scripts/i386bed).
set(NORVO_WINE_DIR ${CMAKE_BINARY_DIR}/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run ${NORVO_WINE_DIR})

# A product library or program: product warnings and flags, sources relative to the caller.
function(norvo_product_flags target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${NORVO_PRODUCT_FLAGS}>)
endfunction()

# A program that links no C runtime: the first Windows 95 release has no msvcrt.dll. Its entry,
# the end with the destructors of statics and the memory functions come from
# engine/support/program_start.cpp; any other function of the C runtime fails the link.
function(norvo_program_start target)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:program_start>)
  target_link_options(${target} PRIVATE -nostdlib -Wl,-e,${NORVO_ENTRY})
  if(NORVO_SHIPPED_LIBGCC_DIR)
    target_link_options(${target} PRIVATE -L${NORVO_SHIPPED_LIBGCC_DIR})
  endif()
  norvo_keep_symbols(${target})
endfunction()

# A program that ships, or is built as one: the linked image goes to symbols/ in the build
# tree with its symbols, beside it NAME.map (its functions and image base, nm's list, which
# `norpack dump PTBUGn.PTD NAME.map` reads), and the program itself is stripped of symbols and
# debugging sections: what the disk holds.
find_program(NORVO_OBJCOPY ${MINGW_TRIPLE}-objcopy REQUIRED)
find_program(NORVO_NM ${MINGW_TRIPLE}-nm REQUIRED)
set(NORVO_SYMBOLS_DIR ${CMAKE_BINARY_DIR}/symbols)
function(norvo_keep_symbols target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NORVO_SYMBOLS_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${NORVO_SYMBOLS_DIR}/
    COMMAND ${CMAKE_COMMAND} -DNM=${NORVO_NM} -DOBJDUMP=${NORVO_OBJDUMP}
            -DIMAGE=$<TARGET_FILE:${target}>
            -DMAP=${NORVO_SYMBOLS_DIR}/$<TARGET_FILE_BASE_NAME:${target}>.map
            -P ${CMAKE_SOURCE_DIR}/cmake/SymbolMap.cmake
    # objcopy would stamp the image with the time of the strip; the link wrote none.
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
            ${NORVO_OBJCOPY} --strip-all $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# The Win32 path of a build-tree file as a program under Wine sees it without a Z: drive.
function(norvo_wine_path out path)
  string(REPLACE "/" "\\" native "${path}")
  set(${out} "\\\\?\\unix${native}" PARENT_SCOPE)
endfunction()
