// Version-resource queries.

#include "versions.h"

#include "memory.h"

// Reads the fixed version block of a file and orders versions packed into 64-bit numbers. The age
// check fetches that block, compares file versions first and lets product versions settle a tie. A
// file whose block cannot be read counts as older.
bool GetFixedFileInfo(const char* path, VS_FIXEDFILEINFO* info)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return false;
    void* block = GeneralAllocate(size);
    bool found = false;
    if (GetFileVersionInfoA(path, 0, size, block)) {
        void* fixed = nullptr;
        UINT length = 0;
        // A damaged resource may hold a shorter root block: never read past it.
        if (VerQueryValueA(block, "\\", &fixed, &length) && fixed != nullptr
            && length >= sizeof(VS_FIXEDFILEINFO)) {
            *info = *(const VS_FIXEDFILEINFO*)fixed;
            found = true;
        }
    }
    // fixed points into block, so the copy into info has to come before this release.
    GeneralRelease(block);
    return found;
}

int CompareVersions(uint64_t a, uint64_t b)
{
    // A 64-bit difference cut down to int could lose its sign, so the order is tested directly.
    return a > b ? 1 : a < b ? -1 : 0;
}

bool IsOlderVersion(const char* path, uint64_t productVersion, uint64_t fileVersion)
{
    VS_FIXEDFILEINFO info;
    if (!GetFixedFileInfo(path, &info))
        return true;
    int c = CompareVersions(MakeVersion(info.dwFileVersionMS, info.dwFileVersionLS), fileVersion);
    if (c == 0) {
        c = CompareVersions(MakeVersion(info.dwProductVersionMS, info.dwProductVersionLS),
                            productVersion);
    }
    return c < 0;
}
