// File, search and disk wrappers.

#include "files.h"

#include "strings.h"

// Thin wrappers over the Win32 file, search, disk and path calls, giving callers error codes,
// bools or byte counts. A search lives in one SearchRecord: FindFirst fixes the exclusion mask and
// opens the handle, FindNext moves on, and both pass through TakeMatch, which drops excluded
// entries and fills in the DOS-style fields. FindClose ends a search that FindFirst opened.
// MakeUniqueName relies on FileExists to test its candidates.
static const DWORD SearchableAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
    | 8 /* volume label */ | FILE_ATTRIBUTE_DIRECTORY;

// Win32 reports some failures without setting an error; never report those as success.
static DWORD LastErrorOrFailure()
{
    DWORD error = GetLastError();
    return error != 0 ? error : ERROR_GEN_FAILURE;
}

bool FileExists(const char* path)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(path, &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    ::FindClose(search);
    // A directory counts as no file. Wildcards in path are matched too, and then the first match
    // decides.
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Skips excluded entries from the current one on, then fills the record.
static DWORD TakeMatch(SearchRecord* record)
{
    // Loops because several excluded entries can follow each other. When none is left, the caller
    // gets the error of FindNextFileA, normally ERROR_NO_MORE_FILES, with the handle still open.
    while ((record->FindData.dwFileAttributes & record->ExcludeAttributes) != 0) {
        if (!FindNextFileA(record->Handle, &record->FindData))
            return LastErrorOrFailure();
    }
    FILETIME local;
    WORD date = 0, time = 0;
    // DOS dates and times are local and in two-second steps, while the file system reports UTC.
    FileTimeToLocalFileTime(&record->FindData.ftLastWriteTime, &local);
    FileTimeToDosDateTime(&local, &date, &time);
    record->Time = time;
    record->Date = date;
    record->Size = record->FindData.nFileSizeLow;
    record->Attributes = record->FindData.dwFileAttributes;
    StrCopyMax(record->Name, record->FindData.cFileName, MaxPath - 1);
    return 0;
}

DWORD FindFirst(const char* pattern, DWORD attributes, SearchRecord* record)
{
    // Ordinary, read-only and archive files always match; the four searchable kinds only when
    // asked for. With attributes 0x10 (directories) the mask is ~0x10 & 0x1E = 0x0E, so hidden,
    // system and volume label entries are skipped.
    record->ExcludeAttributes = ~attributes & SearchableAttributes;
    record->Handle = FindFirstFileA(pattern, &record->FindData);
    if (record->Handle == INVALID_HANDLE_VALUE)
        return LastErrorOrFailure();
    // Files may exist and yet all be excluded; the search is then closed here, so a failed
    // FindFirst leaves no handle behind.
    DWORD error = TakeMatch(record);
    if (error != 0)
        FindClose(record);
    return error;
}

DWORD FindNext(SearchRecord* record)
{
    if (record->Handle == INVALID_HANDLE_VALUE)
        return ERROR_INVALID_HANDLE;
    if (!FindNextFileA(record->Handle, &record->FindData))
        return LastErrorOrFailure();
    return TakeMatch(record);
}

void FindClose(SearchRecord* record)
{
    if (record->Handle != INVALID_HANDLE_VALUE) {
        ::FindClose(record->Handle);
        // Marks the record closed: a second FindClose does nothing and FindNext returns
        // ERROR_INVALID_HANDLE.
        record->Handle = INVALID_HANDLE_VALUE;
    }
}

DWORD SetFileDosTimeRaw(HANDLE file, uint32_t dosDateTime)
{
    FILETIME local, utc;
    // The date is in the high word, the time in the low one: 0x28210000 is 1 January 2000, 00:00
    // local time. Only the last-write time changes.
    if (!DosDateTimeToFileTime((WORD)(dosDateTime >> 16), (WORD)dosDateTime, &local)
        || !LocalFileTimeToFileTime(&local, &utc)
        || !SetFileTime(file, nullptr, nullptr, &utc))
        return LastErrorOrFailure();
    return 0;
}

bool SetFileDosTime(HANDLE file, uint32_t dosDateTime)
{
    return SetFileDosTimeRaw(file, dosDateTime) == 0;
}

int64_t DiskFree(const char* root)
{
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
    if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                           &totalClusters))
        return -1;
    // The cast widens the whole product: 64 sectors * 512 bytes * 200000 clusters is 6553600000,
    // beyond 32 bits. A full disk gives 0, a failure -1.
    return (int64_t)sectorsPerCluster * bytesPerSector * freeClusters;
}

uint64_t DiskSize(const char* root)
{
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
    if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                           &totalClusters))
        return 0;
    return (uint64_t)sectorsPerCluster * bytesPerSector * totalClusters;
}

int64_t DiskFreeOfDrive(int drive)
{
    // Drive 1 is A:, 3 is C:, and 0 also means C:.
    char root[4] = { (char)(drive == 0 ? 'C' : 'A' + drive - 1), ':', '\\', 0 };
    return DiskFree(root);
}

// The path in one form only (MaxPath bytes): full, short where it exists, no trailing
// backslash but at a drive root.
static bool CanonicalPath(const char* path, char* canonical)
{
    char full[MaxPath];
    char* name;
    DWORD length = GetFullPathNameA(path, MaxPath, full, &name);
    if (length == 0 || length >= MaxPath)
        return false;
    length = GetShortPathNameA(full, canonical, MaxPath);
    if (length == 0 || length >= MaxPath)
        StrCopy(canonical, full); // nothing there yet: compared in its full form
    RemoveBackslash(canonical);
    return true;
}

bool SamePath(const char* a, const char* b)
{
    char first[MaxPath], second[MaxPath];
    // A path that cannot be resolved equals nothing, not even itself.
    return CanonicalPath(a, first) && CanonicalPath(b, second)
        && StrCompareNoCase(first, second) == 0;
}

bool MoveFile(const char* oldPath, const char* newPath)
{
    return MoveFileA(oldPath, newPath) != 0;
}

bool DeleteFileForced(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !SetFileAttributesA(path, FILE_ATTRIBUTE_ARCHIVE))
        return false;
    if (DeleteFileA(path))
        return true;
    // The file stays (typically in use), so it stays as it was: a read-only or system file
    // that is to be replaced at the next start must not lose its flags now.
    SetFileAttributesA(path, attributes);
    return false;
}

bool SetAttributes(const char* path, DWORD attributes)
{
    return SetFileAttributesA(path, attributes) != 0;
}

static bool IsUniqueNameChar(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 && StrFindChar("!#$%&()-^_{}~@`", (char)c) != nullptr;
}

char* MakeUniqueName(char* buffer, const char* name, const char* extension)
{
    enum { MaxBase = 8 };
    char base[MaxBase + 1];
    size_t baseLength = 0;
    // Unusable characters are dropped before counting: "My Program 2.0" gives "MyProgra".
    for (const char* p = name; *p != 0 && baseLength < MaxBase; p++) {
        if (IsUniqueNameChar((unsigned char)*p))
            base[baseLength++] = *p;
    }
    base[baseLength] = 0;
    if (baseLength == 0)
        StrCopy(base, "FILE");
    if (extension == nullptr)
        extension = "";

    // buffer arrives holding the folder, including its backslash, since none is added here. Each
    // candidate overwrites the one before from this point.
    char* nameStart = StrEnd(buffer);
    size_t room = MaxPath - 1 - (nameStart - buffer);
    char candidate[MaxPath];
    StrCopyMax(StrCopyEnd(candidate, base), extension, MaxPath - 1 - StrLength(base));
    StrToUpper(StrCopyMax(nameStart, candidate, room));
    StrToUpper(buffer);

    for (unsigned long n = 0; FileExists(buffer); n++) {
        char digits[16];
        int digitCount = wsprintfA(digits, "%lu", n);
        size_t keep = StrLength(base);
        // The number takes the place of the base's last characters to stay within eight: MYPROGRA
        // with 12 keeps six and becomes MYPROG12.
        if (keep + digitCount > MaxBase)
            keep = digitCount < MaxBase ? MaxBase - digitCount : 0;
        CopyCount(candidate, base, keep, sizeof(candidate));
        StrAppend(candidate, digits);
        StrAppendMax(candidate, extension, MaxPath - 1);
        StrToUpper(StrCopyMax(nameStart, candidate, room));
    }
    return buffer;
}
