// Path and bounded-buffer helpers (portable: no Win32).

#include "paths.h"

#include "strings.h"

// Adds or strips a path's trailing backslash in place, cuts a path into directory, name and
// extension, and copies text into buffers of a stated size. The splitter hands its pieces to the
// counted copy, which truncates and terminates them. Nothing is allocated: results land in the
// caller's buffers.
char* AddBackslash(char* path)
{
    char* end = StrEnd(path);
    if (end == path || end[-1] != '\\') {
        end[0] = '\\';
        end[1] = 0;
    }
    return path;
}

char* RemoveBackslash(char* path)
{
    size_t length = StrLength(path);
    if (length == 0 || path[length - 1] != '\\')
        return path;
    // In "C:\" the backslash means the root; "C:" alone would mean the drive's current directory.
    if (length == 3 && path[1] == ':')
        return path;
    path[length - 1] = 0;
    return path;
}

static bool HasWildcards(const char* begin, const char* end)
{
    for (const char* p = begin; p != end; p++) {
        if (*p == '?' || *p == '*')
            return true;
    }
    return false;
}

int SplitPath(const char* path, char* dir, char* name, char* ext)
{
    const char* nameStart = StrFindLastChar(path, '\\');
    if (nameStart == nullptr)
        nameStart = StrFindLastChar(path, ':');
    nameStart = nameStart != nullptr ? nameStart + 1 : path;

    const char* end = StrEnd(path);
    const char* extStart = StrFindLastChar(nameStart, '.');
    // The dot counts: ".TXT" is 4 long and splits off, ".HTML" is 5 and stays in the name.
    if (extStart == nullptr || end - extStart > MaxExtension)
        extStart = end;

    int flags = 0;
    if (HasWildcards(nameStart, end))
        flags |= SplitHasWildcards;
    if (nameStart != path)
        flags |= SplitHasDirectory;
    if (extStart != nameStart)
        flags |= SplitHasName;
    if (extStart != end)
        flags |= SplitHasExtension;

    if (dir != nullptr)
        CopyCount(dir, path, nameStart - path, MaxPath);
    if (name != nullptr)
        CopyCount(name, nameStart, extStart - nameStart, MaxPath);
    if (ext != nullptr)
        CopyCount(ext, extStart, end - extStart, MaxExtension + 1);
    return flags;
}

char* CopyCount(char* dest, const char* source, size_t count, size_t size)
{
    if (size == 0)
        return dest;
    if (count > size - 1)
        count = size - 1;
    StrMove(dest, source, count);
    dest[count] = 0;
    return dest;
}

char* CopyWithEllipsis(char* dest, size_t size, const char* source)
{
    StrCopyMax(dest, source, size - 1);
    // With size 10, "ABCDEFGHIJKL" is first cut to "ABCDEFGHI"; writing at offset 5 then gives
    // "ABCDE ...".
    if (StrLength(source) > size - 1)
        StrCopy(dest + size - 5, " ...");
    return dest;
}
