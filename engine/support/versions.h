// Version resources: the comparison that decides whether an installed file may be replaced.
#pragma once

#include <stdint.h>
#include <windows.h>

// False when the file has no (usable) version resource or a call fails.
bool GetFixedFileInfo(const char* path, VS_FIXEDFILEINFO* info);

// A version as one number: the resource's MS dword high, LS dword low.
inline uint64_t MakeVersion(DWORD ms, DWORD ls) { return (uint64_t)ms << 32 | ls; }

int CompareVersions(uint64_t a, uint64_t b); // 1, 0 or -1

// True when the file at path is missing, has no version resource, has a lower file version
// than `fileVersion`, or the same file version and a lower product version.
bool IsOlderVersion(const char* path, uint64_t productVersion, uint64_t fileVersion);
