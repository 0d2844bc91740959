# The stored formats' sources, shared by the engine's build and the host programs
# (tools/posix/host_kit.cmake): the archive's volumes and directory, the block codec, the INI
# text model.
set(NORVO_FORMATS_SOURCES
  archive/archive_format.cpp
  archive/archive_directory.cpp
  archive/entry_data.cpp
  archive/volume_frame.cpp
  codec/block_decoder.cpp
  codec/block_encoder.cpp
  inifile/text_file_model.cpp)
list(TRANSFORM NORVO_FORMATS_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
