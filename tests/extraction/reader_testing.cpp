// Shared helpers of the reader and placement tests.

#include "reader_testing.h"

#include <algorithm>
#include <string.h>

#include "formats/archive/archive_format.h"
#include "objects/file_stream.h"
#include "testbed.h"
#include "ui/texts.h"

// Drives the archive reader without user interaction and prepares the archives its tests run on.
// Messages are recorded in `shown` before they are answered, so a test can inspect them whichever
// way the answer is found: the real box, the `answer` script or a default. Volume opens,
// destination creates and progress pass through overrides that either fall through to the base
// class or inject one failure chosen by a public field, so those fields must be set before
// extraction starts. The free functions copy fixture volumes to a folder, then damage them by
// reading a whole file, changing the bytes in memory and writing it back.
int ScriptedArchive::Message(UINT id, const MessageArg* arguments, UINT flags)
{
    char text[MaxMessageText];
    FormatMessageText(text, sizeof text, TextId(id), arguments);
    shown.push_back({id, text, flags});
    if (realBoxes)
        return EngineArchive::Message(id, arguments, flags);
    if (answer)
        return answer(shown.back());
    // The low four bits hold the button set and the icon lies above them: MB_RETRYCANCEL |
    // MB_ICONHAND is 0x15, which masks to 5 and gives IDCANCEL.
    UINT set = flags & 0xF;
    return set == MB_OKCANCEL || set == MB_RETRYCANCEL ? IDCANCEL : set == MB_YESNO ? IDNO : IDOK;
}

int ScriptedArchive::MessageWithFile(UINT id, const char* fileName, UINT flags)
{
    shown.push_back({id, fileName, flags});
    if (realBoxes)
        return EngineArchive::MessageWithFile(id, fileName, flags);
    if (answer)
        return answer(shown.back());
    return IDCANCEL;
}

namespace {

// A volume whose data cannot be read, as a disk taken out while it is read: its header and
// trailer read, nothing between them.
class UnreadableVolume final : public FileStream {
public:
    using FileStream::FileStream;
    bool Read(void* buffer, uint32_t count) override
    {
        int32_t position = GetPos();
        // The volume still opens and passes checks of its header and trailer; only a read that
        // starts between them fails. A stream already in error goes to the base Read.
        if (Status == StreamOk && position >= VolumeHeaderSize
            && position < GetSize() - VolumeTrailerSize) {
            Error(StreamReadError, ERROR_NOT_READY);
            // The caller gets zeros rather than whatever the buffer held before.
            memset(buffer, 0, count);
            return false;
        }
        return FileStream::Read(buffer, count);
    }
};

} // namespace

bool ScriptedArchive::OpenVolume(const char* name, uint16_t mode)
{
    opened.push_back(name);
    // The name is recorded first, so the count includes this open and starts at 1; the default
    // failReadsAt of 0 therefore matches no volume. Failed and repeated opens count too.
    if (failReadsAt != (int)opened.size())
        return InstallArchive::OpenVolume(name, mode);
    Stream = new UnreadableVolume(name, mode);
    return Stream->Status == StreamOk;
}

FileStream* ScriptedArchive::CreateDestination(const char* path)
{
    if (!failCreate)
        return InstallArchive::CreateDestination(path);
    // A folder that is not there: the create fails as a full disk's would, creating nothing.
    return new FileStream((std::string(path) + "\\no such folder\\file").c_str(),
                          CreateReadWrite | ShareNone);
}

void ScriptedArchive::Progress(int32_t bytes)
{
    progressed += bytes;
    // A negative cancelAt turns this off. With cancelAt 100 and two steps of 60, the request comes
    // at 120; nothing here clears it again.
    if (cancelAt >= 0 && progressed >= cancelAt)
        cancelled = true;
}

std::vector<UINT> ScriptedArchive::ShownIds() const
{
    std::vector<UINT> ids;
    for (const ShownMessage& message : shown)
        ids.push_back(message.id);
    return ids;
}

std::string NoteText()
{
    std::string text;
    for (int line = 0; line < 20; line++)
        text += "A small note that is installed.\r\n";
    return text;
}

std::string NumberedText()
{
    std::string text;
    // The numbers make every line different, so lost, repeated or swapped pieces show up in a
    // comparison. The whole text is 528894 bytes.
    for (int line = 1; line <= 12000; line++)
        text += "Line " + std::to_string(line) + " of the text that crosses volumes\r\n";
    return text;
}

std::vector<std::string> VolumeNames(const char* archive)
{
    std::string dir = TestProgramDir() + archive + "\\";
    // Listed without a check, so copying a set that does not exist fails instead of succeeding
    // with nothing copied.
    std::vector<std::string> names = {"SETUP.I01"};
    for (int n = 2; n < 100; n++) {
        char name[16];
        wsprintfA(name, "SETUP.I%02d", n);
        // The numbering ends at the first gap: with I02 and I04 present but no I03, I04 is not
        // listed.
        if (GetFileAttributesA((dir + name).c_str()) == INVALID_FILE_ATTRIBUTES)
            break;
        names.push_back(name);
    }
    if (GetFileAttributesA((dir + "SETUP.IRF").c_str()) != INVALID_FILE_ATTRIBUTES)
        names.push_back("SETUP.IRF");
    return names;
}

bool CopyArchive(const char* archive, const std::string& dir)
{
    for (const std::string& name : VolumeNames(archive)) {
        // The first failure ends the copying, and volumes already copied stay in dir.
        if (!CopyFixture((std::string(archive) + "\\" + name).c_str(), dir + name))
            return false;
    }
    return true;
}

std::string FixtureBytes(const char* name)
{
    return FileBytes(TestProgramDir() + name);
}

std::string FileBytes(const std::string& path)
{
    return ReadTextFile(path);
}

bool WriteBytes(const std::string& path, const std::string& bytes)
{
    return WriteTextFile(path, bytes);
}

bool FlipByte(const std::string& path, int64_t offset, uint8_t mask)
{
    std::string bytes = FileBytes(path);
    // In a 100-byte file, offset -8 becomes 92; an offset still outside the file is refused and
    // nothing is written.
    int64_t at = offset < 0 ? (int64_t)bytes.size() + offset : offset;
    if (at < 0 || at >= (int64_t)bytes.size())
        return false;
    bytes[(size_t)at] = (char)(bytes[(size_t)at] ^ mask);
    return WriteBytes(path, bytes);
}

bool SetByte(const std::string& path, int64_t offset, uint8_t value)
{
    std::string bytes = FileBytes(path);
    if (offset < 0 || offset >= (int64_t)bytes.size())
        return false;
    // XOR with old ^ value leaves value: an old byte 0x05 set to 0 uses mask 0x05, and 0x05 ^ 0x05
    // is 0.
    return FlipByte(path, offset, (uint8_t)(bytes[(size_t)offset] ^ value));
}

bool TruncateFile(const std::string& path, int64_t size)
{
    std::string bytes = FileBytes(path);
    if (size > (int64_t)bytes.size())
        return false;
    return WriteBytes(path, bytes.substr(0, (size_t)size));
}

uint32_t DosTimeOfFile(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    FILETIME local;
    WORD date = 0, time = 0;
    // The DOS conversion fails for dates its format cannot hold, such as those before 1980, and
    // the result is then 0 as well.
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local)
        || !FileTimeToDosDateTime(&local, &date, &time))
        return 0;
    return (uint32_t)date << 16 | time;
}

bool DamageBlocksOf(const std::string& volume, const char* name)
{
    uint32_t offset = 0, size = 0;
    {
        // The inner block ends the reader's life before the volume is rewritten below; only the
        // two numbers outlive it, since the entry belongs to the reader's directory.
        ScriptedArchive reader;
        if (!reader.Init(volume.c_str()))
            return false;
        ArchiveEntry* entry = reader.Directory->Find(name, EntryKindFile);
        // The size test keeps the unsigned subtraction below from wrapping round.
        if (entry == nullptr || !entry->IsCompressed() || entry->Size < StoredFileHeaderSize)
            return false;
        offset = entry->Offset;
        size = entry->Size;
    }
    std::string bytes = FileBytes(volume);
    // As many zeros go in as bytes come out, so every other entry and the trailer keep their
    // places.
    bytes.replace(offset + StoredFileHeaderSize, size - StoredFileHeaderSize,
                  size - StoredFileHeaderSize, '\0');
    return WriteBytes(volume, bytes);
}

void RemoveFilesIn(const std::string& root)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((root + "*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // DeleteFile refuses a read-only file, so the attributes are reset first.
            SetFileAttributesA((root + data.cFileName).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA((root + data.cFileName).c_str());
        }
    } while (FindNextFileA(search, &data));
    FindClose(search);
}

bool PutVolume(const char* archive, const char* volume, const std::string& destination)
{
    return CopyFixture((std::string(archive) + "\\" + volume).c_str(), destination);
}

std::string DriveFolder(const char* name)
{
    std::string dir = TestProgramDir(); // ...\tests\bin\ of the build tree
    const std::string tail = "tests\\bin\\";
    if (dir.size() >= tail.size() && dir.compare(dir.size() - tail.size(), tail.size(), tail) == 0)
        dir.erase(dir.size() - tail.size());
    return dir + "wine\\drives\\" + name;
}
