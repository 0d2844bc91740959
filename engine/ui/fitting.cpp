// The cut rules for texts and paths, on character extents (portable: no Win32).

#include "fitting.h"

#include <string.h>

#include "support/strings.h"

static const char kEllipsis[] = "...";

// extents[i] - base is the width of the first i + 1 characters of text.
static void CutText(char* text, int length, const int* extents, int base, int width, int ellipsis)
{
    int fit = 0;
    while (fit < length && extents[fit] - base <= width)
        fit++;
    if (fit >= length)
        return;
    if (length < 3) {
        text[fit] = 0;
        return;
    }
    int room = width - ellipsis;
    int keep = 0;
    while (keep < fit && extents[keep] - base < room)
        keep++;
    if (keep > length - 3)
        keep = length - 3;
    memcpy(text + keep, kEllipsis, sizeof(kEllipsis));
}

void CutTextToWidth(char* text, const int* extents, int width, int ellipsis)
{
    CutText(text, (int)strlen(text), extents, 0, width, ellipsis);
}

// The path becomes its first `keep` characters, "..." and what follows from `from` on.
static void Splice(char* path, int keep, int from)
{
    memcpy(path + keep, kEllipsis, 3);
    memmove(path + keep + 3, path + from, strlen(path + from) + 1);
}

void CutPathToWidth(char* path, const int* extents, int width, int ellipsis)
{
    int length = (int)strlen(path);
    int whole = length > 0 ? extents[length - 1] : 0;
    if (whole <= width)
        return;
    int room = width - ellipsis;

    // The drive or network prefix stays whatever happens.
    int prefix = 0;
    if (path[0] == '\\' && path[1] == '\\')
        prefix = 2;
    else if (length >= 3 && path[1] == ':' && path[2] == '\\')
        prefix = 3;

    const char* lastSlash = StrFindLastChar(path, '\\');
    int last = lastSlash != nullptr ? (int)(lastSlash - path) : -1;
    if (last < 0 || last - 3 < prefix) {
        CutText(path, length, extents, 0, width, ellipsis);
        return;
    }
    int name = whole - extents[last]; // the width of the name after the last backslash

    int cut = last - 3;
    if (extents[cut] + name <= room) {
        Splice(path, cut, last);
        return;
    }

    // Walk back a folder at a time for a cut that leaves room for the name, then let the
    // kept part grow again as far as it fits.
    bool found = false;
    while (cut != prefix) {
        do
            cut--;
        while (cut != prefix && path[cut] != '\\');
        int candidate = cut > prefix ? cut + 1 : prefix;
        if (extents[candidate] + name <= room) {
            cut = candidate;
            found = true;
            break;
        }
    }
    if (found) {
        while (cut + 1 <= last - 3 && extents[cut + 1] + name <= room)
            cut++;
        Splice(path, cut, last);
        return;
    }

    // Only the prefix is left: "C:\...\NAME", the name itself cut to what remains.
    int firstOfName = last + 1 < length ? extents[last + 1] - extents[last] : 0;
    int remaining = room - extents[prefix] - firstOfName;
    Splice(path, prefix, last);
    char* nameText = path + prefix + 4;
    if (remaining <= 0)
        nameText[-1] = 0;
    else
        CutText(nameText, length - last - 1, extents + last + 1, extents[last], remaining, ellipsis);
}
