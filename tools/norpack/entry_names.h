// Destination names of archive entries: which are sound, and where extract puts them. The
// builder refuses what extract would refuse, and verify reports it, from this one rule.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <utility>

// Null when name is sound for its destination (EntryInTargetDir ... EntryFullPath);
// otherwise why not, as a short phrase. Sound: a relative path (components separated by
// backslashes or slashes) for the three folders, "X:\" and such a path for a full path;
// no component empty, "." or "..", none ending in a dot or a space (Windows would drop
// them), none a device's name (CON, NUL, COM1, "LPT1.TXT" ...: Windows would open the device),
// no control characters and none of : * ? " < > |.
const char* EntryNameProblem(const char* name, uint16_t destination);

// Where extract writes a sound entry, relative to its folder, with the host's separators:
// "target/HELP/NORVO.HLP", "windows/...", "system/...", "fullpath/C/NORVO/X.DAT".
std::string ExtractionPath(const char* name, uint16_t destination);

// "target", "windows", "system", "fullpath": the manifest's words for the destinations.
const char* DestinationWord(uint16_t destination);

// The rule for names that clash, as the engine and Windows see them: two file entries with
// one name (the engine finds a file by its name alone, case-sensitively, so it would install
// the first one twice) or with one destination and names that differ only in the case of a-z
// or in / against \ (Windows puts them in one file); and one destination path that is a file
// of one entry and a folder of another's ("A" and "A\B": one of them cannot be installed).
// Add the names in order; a clash names the earlier name by its tag (a manifest line, an
// entry's index).
enum NameClashKind { NoClash, SameFile, FileAndFolder };

struct NameClash {
    NameClashKind Kind;
    int Tag; // the earlier name's
};

class DestinationNames {
public:
    // Keeps name and says whether it clashes with an earlier one.
    NameClash Add(const char* name, uint16_t destination, int tag);

private:
    struct Place {
        int Tag;
        bool Folder;
    };
    std::map<std::string, int> exact_;
    std::map<std::pair<uint16_t, std::string>, Place> places_; // folded paths
};
