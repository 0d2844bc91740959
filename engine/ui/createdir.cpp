// Creating a directory path level by level, with the user's consent.

#include "createdir.h"

#include "messagebox.h"
#include "resources/resource_ids.h"
#include "support/files.h"
#include "support/strings.h"

// An entry of that name that a search for directories sees (a plain file counts too).
static bool EntryExists(const char* path)
{
    SearchRecord record;
    if (FindFirst(path, FILE_ATTRIBUTE_DIRECTORY, &record) != 0)
        return false;
    FindClose(&record);
    return true;
}

int CreateDirectoryPath(const char* path, bool ask, bool showErrors)
{
    char built[MaxPath + 1] = ""; // room for the backslash after a level of 259 characters
    const char* rest = path;
    if (StrLength(path) >= 2 && path[1] == ':') {
        CopyCount(built, path, 2, sizeof(built));
        rest = path + 2;
    }
    size_t length = StrLength(built);
    bool stillAsking = true;

    if (*rest == 0)
        return 1;
    if (*rest == '\\') {
        built[length++] = '\\';
        built[length] = 0;
        rest++;
    }
    if (*rest == 0)
        return 1;

    for (;;) {
        const char* end = StrFindChar(rest, '\\');
        if (end == nullptr)
            end = StrEnd(rest);
        size_t count = end - rest;
        if (count == 0) {
            if (showErrors)
                ShowPathMessage(TextId(IDS_INVALID_DIRECTORY), path, nullptr, nullptr, MB_ICONSTOP);
            return 2;
        }
        // A level longer than a path can be cannot be created.
        bool fits = length + count <= MaxPath - 1;
        if (fits) {
            CopyCount(built + length, rest, count, count + 1);
            length += count;
        }
        if (!fits || !EntryExists(built)) {
            if (fits && ask && stillAsking) {
                stillAsking = false;
                int answer = ShowPathMessage(TextId(IDS_CREATE_DIRECTORY), built, nullptr, nullptr,
                                             MB_YESNO | MB_ICONQUESTION);
                if (answer == IDNO)
                    return 7;
            }
            if (!fits || !CreateDirectoryA(built, nullptr)) {
                if (showErrors)
                    ShowPathMessage(TextId(IDS_CANNOT_CREATE_DIRECTORY), path, nullptr, nullptr,
                                    MB_ICONSTOP);
                return 2;
            }
        }
        built[length++] = '\\';
        built[length] = 0;
        rest = *end == '\\' ? end + 1 : end;
        if (*rest == 0)
            return 1;
    }
}
