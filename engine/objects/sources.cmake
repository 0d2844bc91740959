# The kit's sources, shared by the engine's build and the native sanitizer build of the tests.
# memory_stream.cpp serves the tools and the tests; no engine program calls it, so none links it.
set(NORVO_OBJECTS_SOURCES
  object.cpp
  collection.cpp
  linked_list.cpp
  stream.cpp
  file_stream.cpp
  buffered_stream.cpp
  memory_stream.cpp
  text_reader.cpp
  resource_format.cpp
  resource_file.cpp
  resource_file_reader.cpp)
list(TRANSFORM NORVO_OBJECTS_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
