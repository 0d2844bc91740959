# Settings shared by every Windows target of the build.

# Windows 95 is the target: headers describe its structures and functions.
add_compile_definitions(WINVER=0x0400 _WIN32_WINDOWS=0x0400 _WIN32_IE=0x0400 NOMINMAX)

# Product code: no warnings, no C++ exceptions, no RTTI. Tests relax the last two.
set(NORVO_PRODUCT_FLAGS -Wall -Wextra -Werror -fno-exceptions -fno-rtti)

# Static runtime: the programs then import nothing but the system's DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  # Windows 95 refuses images that ask for a newer system than 4.0.
  add_link_options(-Wl,--major-subsystem-version,4,--minor-subsystem-version,0
                   -Wl,--major-os-version,4,--minor-os-version,0)
  set(NORVO_MACHINE i686)
  set(NORVO_PE_FORMAT pei-i386)
  set(NORVO_WINE_RUNS OFF)
else()
  set(NORVO_MACHINE x86_64)
  set(NORVO_PE_FORMAT pei-x86-64)
  set(NORVO_WINE_RUNS ON)
endif()

find_program(NORVO_OBJDUMP ${MINGW_TRIPLE}-objdump REQUIRED)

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

# Wine runs the 64-bit test programs in the build tree's prefix (scripts/winebed makes it).
set(NORVO_WINE_DIR ${CMAKE_BINARY_DIR}/wine)
if(NORVO_WINE_RUNS)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run ${NORVO_WINE_DIR})
endif()

# A product library or program: product warnings and flags, sources relative to the caller.
function(norvo_product_flags target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${NORVO_PRODUCT_FLAGS}>)
endfunction()

# The Win32 path of a build-tree file as a program under Wine sees it without a Z: drive.
function(norvo_wine_path out path)
  string(REPLACE "/" "\\" native "${path}")
  set(${out} "\\\\?\\unix${native}" PARENT_SCOPE)
endfunction()
