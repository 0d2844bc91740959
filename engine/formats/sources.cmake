# The stored formats' sources, shared by the engine's build and the host programs
# (tools/posix/host_kit.cmake): the archive's volumes and directory, the block codec, the INI
# text model, the records of NORVO.FIT, of CHMSYSST.DAT and of the debug dump.
set(NORVO_FORMATS_SOURCES
  archive/archive_format.cpp
  archive/archive_directory.cpp
  archive/entry_data.cpp
  archive/volume_frame.cpp
  codec/block_decoder.cpp
  codec/block_encoder.cpp
  inifile/text_file_model.cpp
  filetable/file_table_format.cpp
  statestore/state_store_format.cpp
  debugdump/debug_dump_format.cpp
  debugdump/debug_dump_reader.cpp)
list(TRANSFORM NORVO_FORMATS_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
