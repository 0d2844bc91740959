# The archive format and codec sources, shared by the engine's build and the host programs
# (tools/posix/host_kit.cmake).
set(NORVO_ARCHIVE_SOURCES
  archive_format.cpp
  block_decoder.cpp
  block_encoder.cpp
  archive_directory.cpp)
list(TRANSFORM NORVO_ARCHIVE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
