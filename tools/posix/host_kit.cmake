# The engine's platform-neutral code as host programs build it: the string, path, memory and
# run-time helpers, the persistence kit, the stored formats (archive, codec, INI text), and
# the POSIX stand-in for the few kernel32 calls they make. The caller makes its own library of these, with the
# flags of its own folder (the sanitizer build adds its own).
set(NORVO_ROOT_DIR ${CMAKE_CURRENT_LIST_DIR}/../..)
include(${NORVO_ROOT_DIR}/engine/objects/sources.cmake)
include(${NORVO_ROOT_DIR}/engine/formats/sources.cmake)
set(NORVO_HOST_KIT_SOURCES
  ${NORVO_ROOT_DIR}/engine/support/strings.cpp
  ${NORVO_ROOT_DIR}/engine/support/paths.cpp
  ${NORVO_ROOT_DIR}/engine/support/memory.cpp
  ${NORVO_ROOT_DIR}/engine/support/runtime.cpp
  ${NORVO_OBJECTS_SOURCES}
  ${NORVO_FORMATS_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/kernel32.cpp)
set(NORVO_HOST_KIT_INCLUDES ${CMAKE_CURRENT_LIST_DIR} ${NORVO_ROOT_DIR}/engine)
