// Destination names of archive entries: which are sound, and where extract puts them. The
// builder refuses what extract would refuse, and verify reports it, from this one rule.
#pragma once

#include <stdint.h>

#include <string>

// Null when name is sound for its destination (EntryInTargetDir ... EntryFullPath);
// otherwise why not, as a short phrase. Sound: a relative path (components separated by
// backslashes or slashes) for the three folders, "X:\" and such a path for a full path;
// no component empty, "." or "..", none ending in a dot or a space (Windows would drop
// them), no control characters and none of : * ? " < > |.
const char* EntryNameProblem(const char* name, uint16_t destination);

// Where extract writes a sound entry, relative to its folder, with the host's separators:
// "target/HELP/NORVO.HLP", "windows/...", "system/...", "fullpath/C/NORVO/X.DAT".
std::string ExtractionPath(const char* name, uint16_t destination);

// "target", "windows", "system", "fullpath": the manifest's words for the destinations.
const char* DestinationWord(uint16_t destination);
