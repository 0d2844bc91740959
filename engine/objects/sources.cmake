# The kit's sources, shared by the engine's build and the native sanitizer build of the tests.
set(NORVO_OBJECTS_SOURCES
  object.cpp
  collection.cpp
  linked_list.cpp
  stream.cpp
  file_stream.cpp
  buffered_stream.cpp
  text_reader.cpp
  resource_format.cpp
  resource_file.cpp
  resource_file_reader.cpp)
list(TRANSFORM NORVO_OBJECTS_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
