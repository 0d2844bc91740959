// The manifest: the text a maker writes to describe an archive (format in README.md,
// "Installation archives"). One title line and one line per file:
//
//   title    "Norvo System Maintenance"
//   target   NORVO.EXE        bin/norvo.exe
//   windows  NORVO.INI        data/norvo.ini   stored attributes=RA
//   fullpath C:\NORVO\X.DAT   data/x.dat
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct ManifestFile {
    uint16_t Destination;   // EntryInTargetDir, EntryInWindowsDir, EntryInSystemDir, EntryFullPath
    std::string Name;       // with backslashes
    std::string Source;     // relative sources resolved against the manifest's folder
    bool Stored;            // kept uncompressed
    uint16_t Attributes;    // Win32 attributes of the installed file
    int Line;
};

struct Manifest {
    bool HasTitle = false;
    std::string Title;
    std::vector<ManifestFile> Files;
};

enum { DefaultFileAttributes = 0x20 }; // FILE_ATTRIBUTE_ARCHIVE, as a freshly written file

// baseDir: prefix for relative source paths ("" or a folder ending in a separator). False
// with *error ("line 7: ...") on the first mistake: an unknown keyword or setting, a missing
// or extra field, an unsound name, a name too long for its length byte, a duplicate
// destination name, a second title.
bool ParseManifest(const std::string& text, const std::string& baseDir, Manifest* manifest,
                   std::string* error);
// Reads the file and parses it with its own folder as baseDir.
bool LoadManifest(const char* path, Manifest* manifest, std::string* error);
