# The sources of norpack, and the host form of the program: shared by tools/norpack and the
# native tests (which build it again under the sanitizers).
set(NORVO_NORPACK_DIR ${CMAKE_CURRENT_LIST_DIR})
set(NORVO_NORPACK_SOURCES
  ${NORVO_NORPACK_DIR}/archive_builder.cpp
  ${NORVO_NORPACK_DIR}/archive_set.cpp
  ${NORVO_NORPACK_DIR}/commands.cpp
  ${NORVO_NORPACK_DIR}/dos_time.cpp
  ${NORVO_NORPACK_DIR}/dump_debug.cpp
  ${NORVO_NORPACK_DIR}/dump_snapshot.cpp
  ${NORVO_NORPACK_DIR}/entry_names.cpp
  ${NORVO_NORPACK_DIR}/host_files.cpp
  ${NORVO_NORPACK_DIR}/manifest.cpp
  ${NORVO_NORPACK_DIR}/message_texts.cpp
  ${NORVO_NORPACK_DIR}/pe_version.cpp
  ${NORVO_NORPACK_DIR}/progress_bar.cpp
  ${NORVO_NORPACK_DIR}/symbol_map.cpp)
set(NORVO_NORPACK_MAIN ${NORVO_NORPACK_DIR}/norpack.cpp)

# Host targets <name>_kit, <name>_core and the program <name>, compiled with the caller
# folder's options plus `options`.
function(norvo_host_norpack name options)
  include(${NORVO_NORPACK_DIR}/../posix/host_kit.cmake)
  add_library(${name}_kit STATIC ${NORVO_HOST_KIT_SOURCES})
  target_include_directories(${name}_kit PUBLIC ${NORVO_HOST_KIT_INCLUDES})
  target_compile_options(${name}_kit PRIVATE ${options})
  add_library(${name}_core STATIC ${NORVO_NORPACK_SOURCES})
  target_include_directories(${name}_core PUBLIC ${NORVO_NORPACK_DIR})
  target_link_libraries(${name}_core PUBLIC ${name}_kit)
  target_compile_options(${name}_core PRIVATE ${options})
  add_executable(${name} ${NORVO_NORPACK_MAIN})
  target_link_libraries(${name} PRIVATE ${name}_core)
  target_compile_options(${name} PRIVATE ${options})
endfunction()
