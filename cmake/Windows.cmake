# Settings shared by every Windows target of the build.

# Windows 95 is the target: headers describe its structures and functions.
add_compile_definitions(WINVER=0x0400 _WIN32_WINDOWS=0x0400 _WIN32_WINNT=0x0400 _WIN32_IE=0x0200
                        NOMINMAX)

# Product code: no warnings, no C++ exceptions, no RTTI. Tests relax the last two.
set(NORVO_PRODUCT_FLAGS -Wall -Wextra -Werror -fno-exceptions -fno-rtti)

# Static runtime: the programs then import nothing but the system's DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)
# libgcc (64-bit division on i686, stack probes) closes every link line after the system's
# import libraries: the programs that ship link with -nostdlib, so the compiler adds neither.
string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " -lgcc")

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  # The processors Windows 95 ran on: the compiler's default (Pentium Pro) would use cmov and
  # fcomi, which a 486 or a Pentium lacks. The 486 is the floor for the atomic operations.
  add_compile_options(-march=i486)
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
endfunction()

# The Win32 path of a build-tree file as a program under Wine sees it without a Z: drive.
function(norvo_wine_path out path)
  string(REPLACE "/" "\\" native "${path}")
  set(${out} "\\\\?\\unix${native}" PARENT_SCOPE)
endfunction()
