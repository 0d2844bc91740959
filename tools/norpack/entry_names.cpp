// The rule for destination names.

#include "entry_names.h"

#include <string.h>

#include "formats/archive/archive_format.h"
#include "host_files.h"

// Judges destination names, builds host paths from sound ones and finds names that collide. The
// check first settles how the name may begin for its destination, then walks the rest component by
// component. Path building checks nothing itself, so a name must pass EntryNameProblem before it
// goes to ExtractionPath. Only clash detection keeps state: two maps that grow with each new name,
// so the order of the Add calls decides which name counts as the earlier one.
static bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The tests stop at the first mismatch, so a short name such as "C" is not read past its
// terminating zero.
static bool IsDriveRoot(const char* name)
{
    char letter = (char)(name[0] | 0x20);
    return letter >= 'a' && letter <= 'z' && name[1] == ':' && IsSeparator(name[2]);
}

// CON, PRN, AUX, NUL, CLOCK$, COM1 to COM9 and LPT1 to LPT9, with any extension: names that
// Windows opens as devices in every folder.
static bool IsDeviceName(const char* component, size_t length)
{
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "COM#", "LPT#"};
    size_t base = 0;
    while (base < length && component[base] != '.')
        base++;
    // Only the part before the first dot is compared, and its length must match too: "LPT1.TXT" is
    // caught through "LPT1", while "CONSOLE" passes. The # stands for a digit from 1 to 9, so
    // "COM0" passes as well.
    for (const char* device : kDevices) {
        if (strlen(device) != base)
            continue;
        size_t i = 0;
        for (; i < base; i++) {
            char c = component[i];
            char upper = c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
            if (device[i] == '#' ? (c < '1' || c > '9') : upper != device[i])
                break;
        }
        if (i == base)
            return true;
    }
    return false;
}

// The part of the name below its destination folder.
static const char* RelativePart(const char* name, uint16_t destination)
{
    // Skips "X:\", so a full path must have passed IsDriveRoot; a shorter one would be left behind
    // its end.
    return destination == EntryFullPath ? name + 3 : name;
}

static const char* RelativePathProblem(const char* path)
{
    if (*path == 0)
        return "no file name";
    if (IsSeparator(*path))
        return "starts with a separator";
    const char* component = path;
    // The loop has no end condition because the terminating zero must go through the body: it
    // closes the last component, which gets the same checks as the others.
    for (const char* p = path;; p++) {
        unsigned char c = (unsigned char)*p;
        if (c == 0 || IsSeparator((char)c)) {
            size_t length = (size_t)(p - component);
            if (length == 0)
                return c == 0 ? "ends with a separator" : "has an empty component";
            if ((length == 1 && component[0] == '.')
                || (length == 2 && component[0] == '.' && component[1] == '.'))
                return "has a \".\" or \"..\" component";
            // The length is not zero here, so the index cannot fall before the component.
            if (component[length - 1] == '.' || component[length - 1] == ' ')
                return "has a component ending in a dot or a space";
            if (IsDeviceName(component, length))
                return "has a component Windows takes for a device (CON, NUL, COM1 ...)";
            if (c == 0)
                return nullptr;
            // Zero was dealt with above; strchr would otherwise find the set's own terminator and
            // refuse every name at its end.
            component = p + 1;
        } else if (c < 0x20 || strchr(":*?\"<>|", (char)c) != nullptr) {
            return c == ':' ? "has a drive or a colon" : "has a character Windows refuses";
        }
    }
}

const char* EntryNameProblem(const char* name, uint16_t destination)
{
    if (name == nullptr || *name == 0)
        return "is empty";
    if (destination == EntryFullPath) {
        if (!IsDriveRoot(name))
            return "is not a full path (X:\\...)";
    } else if (IsSeparator(name[0]) || (name[0] != 0 && name[1] == ':')) {
        return "is not relative to its folder";
    }
    return RelativePathProblem(RelativePart(name, destination));
}

const char* DestinationWord(uint16_t destination)
{
    switch (destination & EntryDestinationMask) {
    case EntryInWindowsDir: return "windows";
    case EntryInSystemDir: return "system";
    case EntryFullPath: return "fullpath";
    default: return "target";
    }
}

std::string ExtractionPath(const char* name, uint16_t destination)
{
    std::string path = DestinationWord(destination);
    path += PathSeparator;
    // With EntryFullPath, "c:/NORVO/X.DAT" becomes "fullpath", "C", "NORVO" and "X.DAT", joined by
    // the host's separator.
    if (destination == EntryFullPath) {
        path += (char)(name[0] & ~0x20); // the drive letter, upper case
        path += PathSeparator;
    }
    for (const char* p = RelativePart(name, destination); *p != 0; p++)
        path += IsSeparator(*p) ? PathSeparator : *p;
    return path;
}

NameClash DestinationNames::Add(const char* name, uint16_t destination, int tag)
{
    // The key is the name without its destination, so "A.TXT" for two different folders already
    // clashes. emplace keeps the existing entry, whose tag is therefore the earlier name's.
    auto exact = exact_.emplace(name, tag);
    if (!exact.second)
        return {SameFile, exact.first->second};
    std::string folded = name;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = (char)(c | 0x20);
        else if (c == '/')
            c = '\\';
    }
    // Every folder on the way is a folder of this entry's, unless an earlier entry is a file
    // by that name.
    NameClash clash = {NoClash, -1};
    // "A\B\C.TXT" enters "a" and "a\b" as folders. Finding a folder already there is normal, since
    // entries share folders; only a file in its place is a clash, and the first one found is kept.
    for (size_t end = folded.find('\\'); end != std::string::npos;
         end = folded.find('\\', end + 1)) {
        auto folder = places_.emplace(std::make_pair(destination, folded.substr(0, end)),
                                      Place{tag, true});
        if (!folder.second && !folder.first->second.Folder && clash.Kind == NoClash)
            clash = {FileAndFolder, folder.first->second.Tag};
    }
    // The whole path goes in as a file. If "a" is already a folder because of "A\B", adding "A"
    // ends here as FileAndFolder.
    auto file = places_.emplace(std::make_pair(destination, folded), Place{tag, false});
    if (clash.Kind == NoClash && !file.second)
        clash = {file.first->second.Folder ? FileAndFolder : SameFile, file.first->second.Tag};
    return clash;
}
