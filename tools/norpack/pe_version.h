// The fixed version numbers of a Windows program or library, read from the version resource
// of its PE image in memory, on any host. Every offset is checked against the image, so a
// damaged file is a result, never a read outside it.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum PeVersionResult {
    PeVersionFound = 1,
    PeNoVersion = 0,       // not a PE image (text, a DOS program), or one without a version
    PeDamaged = -1         // a PE image whose headers, sections or resources do not hold
};

struct PeVersion {
    uint64_t ProductVersion; // MS in the high 32 bits, LS in the low 32 bits
    uint64_t FileVersion;
};

// A PeVersionResult; *problem names the damage for PeDamaged.
int ReadPeVersion(const uint8_t* image, size_t size, PeVersion* version, const char** problem);
