# The map of the layers: each folder and the folders it stands on. A file belongs to the
# deepest folder listed here that holds it, and may include from its own folder, from the
# folders it stands on and from everything those stand on in turn; nothing else. An entry may
# also name a single header, which the folder may include without standing on its folder.
# cmake/CheckIncludes.cmake holds every file of these trees to it (the include_map test of
# the native test tree). docs/ARCHITECTURE.md draws the same picture.
set(NORVO_INCLUDE_MAP
  "engine/resources:"
  "engine/support:"
  "engine/objects: engine/support"
  "engine/formats: engine/objects"
  "engine/ui: engine/support engine/resources"
  "engine/system: engine/formats engine/resources"
  "engine/extraction: engine/system"
  "engine/changes: engine/formats engine/ui"
  "engine/snapshot: engine/changes engine/system"
  "engine/crash: engine/ui engine/formats"
  "engine/app: engine/extraction engine/snapshot engine/crash"
  "launcher:"
  "tools/mkart:"
  "tools/posix:"
  "tools/norpack: engine/formats")
