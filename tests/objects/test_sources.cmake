# The kit's test sources that build both for Windows (run under Wine) and natively (under the
# sanitizers); the Windows-only ones are listed in CMakeLists.txt.
set(NORVO_OBJECTS_TEST_SOURCES
  kit_helpers.cpp
  test_collections.cpp
  test_linked_list.cpp
  test_stream_encodings.cpp
  test_file_stream.cpp
  test_buffered_stream.cpp
  test_memory_stream.cpp
  test_text_reader.cpp
  test_resource_file.cpp
  test_fatal_errors.cpp)
list(TRANSFORM NORVO_OBJECTS_TEST_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(NORVO_OBJECTS_PROBE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/objects_probe.cpp)
