// A small PE image made byte by byte, with or without a version resource, for the version
// reader's tests and as a versioned source file of test archives.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct PeImageLayout {
    size_t PeHeader;       // "PE\0\0"
    size_t OptionalHeader;
    size_t SectionTable;
    size_t Resources;      // the resource section's first byte in the file
    size_t VersionInfo;    // VS_VERSIONINFO
    size_t FixedInfo;      // VS_FIXEDFILEINFO
};

// wide: PE32+ instead of PE32. Versions: MS in the high 32 bits.
std::vector<uint8_t> MakePeImage(bool wide, bool withVersion, uint64_t fileVersion,
                                 uint64_t productVersion, PeImageLayout* layout = nullptr);
