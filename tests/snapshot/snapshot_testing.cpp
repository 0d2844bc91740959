// Shared helpers of the snapshot's tests.

#include "snapshot_testing.h"

#include <algorithm>
#include <string.h>

#include "kit_helpers.h"
#include "support/strings.h"
#include "testbed.h"

// ---- Stored forms ------------------------------------------------------------------------

std::string U8(int value)
{
    return std::string(1, (char)value);
}

std::string U16(int value)
{
    // Low byte first: 201 becomes C9 00. The shift binds tighter than the mask, so the second item
    // is (value >> 8) & 0xFF.
    return Bytes({value & 0xFF, value >> 8 & 0xFF});
}

std::string U32(uint32_t value)
{
    return U16(value & 0xFFFF) + U16(value >> 16);
}

// The count encoding of the streams: 65534 is FE FF, while 65535 needs the escape and becomes FF
// FF FF FF 00 00.
std::string Cnt(uint32_t value)
{
    return value < 0xFFFF ? U16((int)value) : U16(0xFFFF) + U32(value);
}

// The length field has 16 bits and nothing is checked here, so text must not exceed 65535 bytes.
std::string Str(const std::string& text)
{
    return U16((int)text.size()) + text;
}

// Ends before the root count: a caller adds that as one byte and then the roots, the order in
// which ParseFileTable reads them.
std::string TableHeader(int version, int kind)
{
    return "Gnom" + U16(version) + U8(kind) + std::string(8, '\0');
}

// The objects come already encoded and count is not compared with them, which also allows a list
// that lies about its length. The closing 0 is the duplicates byte that Parser::List expects.
std::string ListBytes(uint32_t count, const std::string& objects, uint32_t limit, uint32_t delta)
{
    return Cnt(count) + Cnt(limit) + Cnt(delta) + objects + U8(0);
}

// The 64-bit time is stored as two 32-bit halves, low half first, so 0x01D0000012345678 becomes 78
// 56 34 12 00 00 D0 01.
std::string FileBytes(const std::string& name, const std::string& shortName, int flags,
                      uint64_t time, uint32_t size, int extra)
{
    return U16(201) + Str(name) + Str(shortName) + U8(flags) + U32((uint32_t)time)
        + U32((uint32_t)(time >> 32)) + U32(size) + U8(extra);
}

// The count is a plain 16 bits without the escape that Cnt has, and the parser reads it the same
// way.
static std::string NameListBytes(const std::vector<std::string>& names)
{
    std::string bytes = U16((int)names.size());
    for (const std::string& name : names)
        bytes += Str(name);
    return bytes;
}

std::string FileBytesEx(const std::string& name, int flags, const std::vector<std::string>& first,
                        const std::vector<std::string>& second)
{
    // An extended file entry is a plain one under another id: substr(2) drops the two bytes of 201
    // so that 202 can take their place, and the two name lists follow. Time, size and extra are
    // fixed values.
    return U16(202) + FileBytes(name, "", flags, 0x01D0000012345678ull, 10, 0).substr(2)
        + NameListBytes(first) + NameListBytes(second);
}

std::string DirBytes(const std::string& name, const std::string& list)
{
    return U16(200) + Str(name) + Str("") + list;
}

std::string DriveRootBytes(int drive, const std::string& list)
{
    // In both kinds of root the list comes first and the drive or share after it, whereas a
    // directory has its names before its list.
    return U16(205) + list + U8(drive);
}

std::string ShareRootBytes(const std::string& share, const std::string& list)
{
    return U16(206) + list + Str(share);
}

WIN32_FIND_DATAA FindData(const char* name, bool directory, uint64_t size, const char* alternate,
                          uint64_t time)
{
    WIN32_FIND_DATAA data = {};
    data.dwFileAttributes = directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    data.nFileSizeLow = (DWORD)size;
    data.nFileSizeHigh = (DWORD)(size >> 32);
    data.ftLastWriteTime.dwLowDateTime = (DWORD)time;
    data.ftLastWriteTime.dwHighDateTime = (DWORD)(time >> 32);
    // lstrcpynA cuts a name that is too long and always ends it with a zero, so long test names
    // cannot overrun the fixed arrays.
    lstrcpynA(data.cFileName, name, sizeof(data.cFileName));
    lstrcpynA(data.cAlternateFileName, alternate, sizeof(data.cAlternateFileName));
    return data;
}

// ---- The reader --------------------------------------------------------------------------

namespace {

// A reader whose first failure sticks: once error is set, Take returns 0 and Text returns ""
// without moving on. Callers can thus read a whole record and look at error afterwards. Object and
// List call each other to follow nested directories.
class Parser {
public:
    explicit Parser(const std::string& bytes) : bytes_(bytes) {}
    std::string error;

    uint32_t Take(size_t width)
    {
        if (!error.empty())
            return 0;
        // position_ never passes the end, so the subtraction cannot wrap. With 10 bytes, position
        // 8 and width 4, 2 < 4 reports the cut at 8.
        if (bytes_.size() - position_ < width) {
            error = "cut short at " + std::to_string(position_);
            return 0;
        }
        uint32_t value = 0;
        for (size_t i = 0; i < width; i++)
            value |= (uint32_t)(uint8_t)bytes_[position_ + i] << (8 * i);
        position_ += width;
        return value;
    }
    uint32_t Count()
    {
        // The inverse of Cnt. After a failure Take gives 0, so the result is 0 and no escape is
        // followed.
        uint32_t value = Take(2);
        return value == 0xFFFF ? Take(4) : value;
    }
    std::string Text()
    {
        uint32_t length = Take(2);
        // A length that could not be read keeps the message Take set; only a length larger than
        // the remaining bytes gets its own.
        if (!error.empty() || bytes_.size() - position_ < length) {
            if (error.empty())
                error = "string cut short";
            return "";
        }
        std::string text = bytes_.substr(position_, length);
        position_ += length;
        return text;
    }
    void List(ParsedEntry* owner)
    {
        uint32_t count = Count();
        owner->limit = Count();
        owner->delta = Count();
        // The count comes from the data and may be huge. Testing error in each round ends the loop
        // at the first entry that cannot be read.
        for (uint32_t i = 0; i < count && error.empty(); i++) {
            // Object also accepts the root ids 205 and 206, but inside a list only 200 to 202 are
            // allowed.
            ParsedEntry entry = Object();
            if (entry.typeId < 200 || entry.typeId > 202)
                error = "not an entry: type " + std::to_string(entry.typeId);
            owner->children.push_back(entry);
        }
        // Take stands first in the condition, so the byte is consumed in any case and the next
        // field starts in the right place.
        if (Take(1) != 0 && error.empty())
            error = "duplicates byte not 0";
    }
    ParsedEntry Object()
    {
        ParsedEntry entry;
        entry.typeId = (int)Take(2);
        switch (entry.typeId) {
        case 200:
            entry.longName = Text();
            entry.shortName = Text();
            List(&entry);
            break;
        // Both kinds share these fields; 202 only adds its two lists at the end, as FileBytesEx
        // builds it.
        case 201:
        case 202:
            entry.longName = Text();
            entry.shortName = Text();
            entry.flags = (int)Take(1);
            entry.time = Take(4);
            // Widened before the shift, because shifting a 32-bit value by 32 is undefined.
            entry.time |= (uint64_t)Take(4) << 32;
            entry.size = Take(4);
            entry.extra = (int)Take(1);
            if (entry.typeId == 202) {
                for (std::vector<std::string>* names : {&entry.firstList, &entry.secondList}) {
                    uint32_t count = Take(2);
                    for (uint32_t i = 0; i < count && error.empty(); i++)
                        names->push_back(Text());
                }
            }
            break;
        case 205:
            List(&entry);
            entry.drive = (int)Take(1);
            break;
        case 206:
            List(&entry);
            entry.share = Text();
            break;
        default:
            if (error.empty())
                error = "unknown type " + std::to_string(entry.typeId);
        }
        return entry;
    }
    bool AtEnd() const { return position_ == bytes_.size(); }

private:
    // A reference, not a copy: the string must outlive the parser.
    const std::string& bytes_;
    size_t position_ = 0;
};

} // namespace

// Reads the header, the one-byte root count, the roots, and then insists on the end of the data.
// Problems are returned in table.error, with whatever was parsed up to that point; an empty error
// means the whole input was understood.
ParsedTable ParseFileTable(const std::string& bytes)
{
    ParsedTable table;
    Parser parser(bytes);
    // compare copes with input shorter than four bytes and reports it as different. With error set
    // this early the reads below yield 0, so the table comes back without roots.
    if (bytes.compare(0, 4, "Gnom") != 0)
        parser.error = "no magic";
    parser.Take(4);
    table.version = (int)parser.Take(2);
    table.kind = (int)parser.Take(1);
    parser.Take(8);
    uint32_t count = parser.Take(1);
    for (uint32_t i = 0; i < count && parser.error.empty(); i++) {
        table.roots.push_back(parser.Object());
        int type = table.roots.back().typeId;
        if (type != 205 && type != 206 && parser.error.empty())
            parser.error = "not a root: type " + std::to_string(type);
    }
    // Without this check, bytes left over after the last root would go unnoticed.
    if (parser.error.empty() && !parser.AtEnd())
        parser.error = "bytes after the table";
    table.error = parser.error;
    return table;
}

// ---- Listings ------------------------------------------------------------------------------

static std::string FileLine(const std::string& path, uint32_t size)
{
    return "F " + path + " " + std::to_string(size);
}

// Gives one line per entry, "D path\" or "F path size". CollectParsed and CollectLive produce the
// same form, so a table in memory, a stored one and the real disk can be compared as text.
static void CollectTable(DirContents* contents, const std::string& prefix, std::vector<std::string>* lines)
{
    for (int32_t i = 0; i < contents->Count; i++) {
        TableEntry* entry = contents->EntryAt(i);
        // LongName may be null; adding a null pointer to a std::string would be undefined.
        std::string path = prefix + (entry->Key.LongName != nullptr ? entry->Key.LongName : "");
        // Kind decides which derived class the entry is cast to, here and in the other branch.
        if (entry->Key.Kind == EntryDirectory) {
            lines->push_back("D " + path + "\\");
            CollectTable(&static_cast<DirEntry*>(entry)->Contents, path + "\\", lines);
        } else {
            lines->push_back(FileLine(path, static_cast<FileEntry*>(entry)->Size));
        }
    }
}

std::vector<std::string> ListTable(DirContents* contents, const std::string& prefix)
{
    std::vector<std::string> lines;
    CollectTable(contents, prefix, &lines);
    // ListingDifference needs sorted input, so each of the three listings is sorted before it is
    // returned.
    std::sort(lines.begin(), lines.end());
    return lines;
}

static void CollectParsed(const ParsedEntry& list, const std::string& prefix, std::vector<std::string>* lines)
{
    for (const ParsedEntry& entry : list.children) {
        std::string path = prefix + entry.longName;
        if (entry.typeId == 200) {
            lines->push_back("D " + path + "\\");
            CollectParsed(entry, path + "\\", lines);
        } else {
            lines->push_back(FileLine(path, entry.size));
        }
    }
}

std::vector<std::string> ListParsed(const ParsedEntry& list, const std::string& prefix)
{
    std::vector<std::string> lines;
    CollectParsed(list, prefix, &lines);
    std::sort(lines.begin(), lines.end());
    return lines;
}

static void CollectLive(const std::string& dir, bool (*skip)(const std::string&), std::vector<std::string>* lines)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((dir + "*.*").c_str(), &data);
    // A folder that cannot be opened counts as empty and leads to no error.
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = data.cFileName;
        // Following these two entries would make the recursion endless.
        if (name == "." || name == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (skip != nullptr && skip(name))
                continue;
            lines->push_back("D " + dir + name + "\\");
            // skip is not handed down: it applies to the names directly in the first folder, and a
            // skipped folder disappears with everything below it.
            CollectLive(dir + name + "\\", nullptr, lines);
        } else {
            // The listed size has 32 bits, so a file of 4 GiB or more appears as 0xFFFFFFFF.
            lines->push_back(FileLine(dir + name, data.nFileSizeHigh != 0 ? 0xFFFFFFFF : data.nFileSizeLow));
        }
    } while (FindNextFileA(search, &data));
    FindClose(search);
}

std::vector<std::string> ListLive(const std::string& dir, bool (*skipTop)(const std::string&))
{
    std::vector<std::string> lines;
    CollectLive(dir, skipTop, &lines);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Both lists must be sorted. Lines found only in a get "-", those only in b "+", and an empty
// result means equal. A file whose size changed appears once on each side.
std::string ListingDifference(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::string> onlyA, onlyB;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyA));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyB));
    std::string text;
    // At most 20 lines a side keep a failure message readable.
    for (size_t i = 0; i < onlyA.size() && i < 20; i++)
        text += "- " + onlyA[i] + "\n";
    for (size_t i = 0; i < onlyB.size() && i < 20; i++)
        text += "+ " + onlyB[i] + "\n";
    return text;
}

// The kind is part of the lookup, so a file is not found when a directory is asked for. Null
// contents give null, which lets callers pass on a failed directory search unchecked. index is
// read only after Find has succeeded.
static TableEntry* FindIn(DirContents* contents, const std::string& name, bool directory)
{
    int32_t index;
    if (contents == nullptr
        || !contents->Find(name.c_str(), directory ? EntryDirectory : EntryFile, &index))
        return nullptr;
    return contents->EntryAt(index);
}

DirContents* FindTableDirectory(const std::string& path)
{
    FileInfoTable* table = GetFileInfoTableObject();
    DirContents* contents = nullptr;
    for (uint8_t i = 0; i < table->RootCount; i++) {
        // The drive is a number counted from A, so "c:\" and "C:\" both look for 2.
        if (table->Roots[i]->RootKind == RootDrive
            && static_cast<DriveRoot*>(table->Roots[i])->Drive == (uint8_t)(toupper(path[0]) - 'A'))
            contents = table->Roots[i];
    }
    // Skips "C:\". For "C:\A\B\" the loop takes A from 3 to 4, then B from 5 to 6, and ends as
    // start reaches the size. "C:\" alone gives the root's own contents.
    size_t start = 3;
    while (contents != nullptr && start < path.size()) {
        size_t end = path.find('\\', start);
        // Also accepts a path without a closing backslash; the size stands in for npos, so end + 1
        // cannot wrap to 0.
        if (end == std::string::npos)
            end = path.size();
        TableEntry* entry = FindIn(contents, path.substr(start, end - start), true);
        contents = entry != nullptr ? &static_cast<DirEntry*>(entry)->Contents : nullptr;
        start = end + 1;
    }
    return contents;
}

TableEntry* FindTableEntry(const std::string& path)
{
    // The last character selects the kind: "C:\A\B\" asks for a directory, "C:\A\B" for a file.
    // The path must not be empty.
    bool directory = path.back() == '\\';
    std::string trimmed = directory ? path.substr(0, path.size() - 1) : path;
    size_t slash = trimmed.rfind('\\');
    return FindIn(FindTableDirectory(trimmed.substr(0, slash + 1)), trimmed.substr(slash + 1), directory);
}

// Walks dir until budget runs out or a path too long for the table turns up (into *tooLong);
// false then.
static bool WalkWithin(const std::string& dir, long* budget, std::string* tooLong)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((dir + "*.*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    bool within = true;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The length is that of the full path, and a directory also needs room for the backslash
        // that its contents are appended to.
        if (dir.size() + name.size() + (directory ? 1 : 0) > MaxPath - 1) {
            *tooLong = dir + name;
            within = false;
        } else {
            // The budget is shared by the whole walk through the pointer and drops by one per
            // entry. A false from any depth ends all the loops above it, each of which still
            // closes its search.
            within = --*budget > 0 && (!directory || WalkWithin(dir + name + "\\", budget, tooLong));
        }
    } while (within && FindNextFileA(search, &data));
    FindClose(search);
    return within;
}

std::string TestBedDriveProblem()
{
    // A fresh prefix holds about a thousand entries.
    long budget = 100000;
    std::string tooLong;
    if (WalkWithin("C:\\", &budget, &tooLong))
        return "";
    // The walk fails for two reasons, and only the long path fills tooLong; if it is empty, the
    // budget ran out.
    if (!tooLong.empty())
        return "a path too long for the table is left on C: (a test that was killed?), every scan "
               "would stop at its warning: " + tooLong;
    return "C: holds far more than a fresh prefix: its folders link outside the prefix (Wine links "
           "the shell folders under C:\\users to the home folder); the test bed must replace those "
           "links with empty folders";
}

std::string ReadFileBytes(const std::string& path)
{
    return ReadTextFile(path);
}

bool FileIsThere(const std::string& path)
{
    // Folders have attributes too, so this is true for them as well.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// ---- Registry ------------------------------------------------------------------------------

void DeleteRegistryTree(HKEY parent, const std::string& name)
{
    HKEY key;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        char subkey[MAX_PATH];
        // Index 0 every time: after each deletion the remaining subkeys move up, and a rising
        // index would skip some.
        while (RegEnumKeyA(key, 0, subkey, sizeof(subkey)) == ERROR_SUCCESS) {
            DeleteRegistryTree(key, subkey);
            // A subkey that could not be deleted would be returned at index 0 forever.
            if (KeyExists(key, subkey))
                break;
        }
        RegCloseKey(key);
    }
    // RegDeleteKeyA refuses a key that still has subkeys on NT systems, so this comes after the
    // loop has emptied it.
    RegDeleteKeyA(parent, name.c_str());
}

ScratchKey::ScratchKey() : handle_(nullptr)
{
    // Null outside a running test, so a ScratchKey can only be made inside one. Naming the key
    // after the test keeps tests from sharing values.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::string("Software\\NorvoTests\\") + info->test_suite_name() + "." + info->name();
    // Names of parameterized tests contain slashes, which are replaced by underscores.
    std::replace(path_.begin(), path_.end(), '/', '_');
    // A run that was killed may have left its key, and old values would mix with the new ones.
    DeleteRegistryTree(HKEY_CURRENT_USER, path_);
    RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &handle_, nullptr);
}

ScratchKey::~ScratchKey()
{
    RegCloseKey(handle_);
    DeleteRegistryTree(HKEY_CURRENT_USER, path_);
}

bool SetRegistryValue(HKEY key, const char* name, DWORD type, const std::string& data)
{
    // The size goes over as it is, so a caller storing a string type must include the closing
    // zero: "ab" takes 3 bytes.
    return RegSetValueExA(key, name, 0, type, (const BYTE*)data.data(), (DWORD)data.size())
        == ERROR_SUCCESS;
}

// Gives the type number and the bytes in hex, so a REG_DWORD of 1 reads "4:01 00 00 00". The two
// words for failure cannot be confused with a value, because a value starts with a digit.
std::string RegistryValue(HKEY key, const char* name)
{
    DWORD type = 0, size = 0;
    // The first query fetches only the size, the second fills a buffer of that size.
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return "absent";
    std::string data(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, (BYTE*)&data[0], &size) != ERROR_SUCCESS)
        return "unreadable";
    data.resize(size);
    return std::to_string(type) + ":" + Hex(data);
}

bool KeyExists(HKEY parent, const std::string& path)
{
    HKEY key;
    // A key that exists but may not be read counts as absent too.
    if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Keeps this thread's windows alive while waiting. done is called repeatedly, and once more after
// it has returned true, so it must give the same answer again.
bool PumpUntil(bool (*done)(void*), void* context, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    while (!done(context) && GetTickCount() - start < timeoutMs) {
        // Wakes for a message or after 20 ms, so a condition that changes without any message is
        // still noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    // Asked again after the loop, so a condition met by the last messages before the timeout still
    // counts.
    return done(context);
}

// Returns "" when the text is right and a description of the mismatch otherwise, so a test can
// compare the result with "". The path may be shown whole or shortened with "..." in the middle.
std::string ShownWithPath(const std::string& text, const std::string& before, const std::string& path,
                          const std::string& after)
{
    // The sizes are compared first, so before and after cannot overlap in a short text and the
    // subtraction below cannot wrap.
    if (text.size() < before.size() + after.size() || text.compare(0, before.size(), before) != 0
        || text.compare(text.size() - after.size(), after.size(), after) != 0)
        return "not \"" + before + "...\" + \"" + after + "\": " + text;
    std::string shown = text.substr(before.size(), text.size() - before.size() - after.size());
    if (shown == path)
        return "";
    size_t dots = shown.find("...");
    std::string head = dots != std::string::npos ? shown.substr(0, dots) : shown;
    std::string tail = dots != std::string::npos ? shown.substr(dots + 3) : "";
    // The last name with its backslash. A path without a backslash would make substr throw.
    std::string name = path.substr(path.rfind('\\'));
    // A shortened path must keep a start and the whole last name, and be really shorter. For
    // C:\ABC\DEF\F.TXT, "C:\...\F.TXT" passes: head 3 and tail 6 make 9 of 16 characters, and the
    // tail is as long as "\F.TXT".
    bool shortened = dots != std::string::npos && !head.empty() && head.size() + tail.size() < path.size()
        && path.compare(0, head.size(), head) == 0 && tail.size() >= name.size()
        && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
    return shortened ? "" : "\"" + shown + "\" is not " + path;
}
