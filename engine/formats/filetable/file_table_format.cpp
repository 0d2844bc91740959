// The records of the file information table over the kit's streams (layout in
// file_table_format.h).

#include "file_table_format.h"

#include <string.h>

#include "objects/resource_format.h"
#include "objects/stream.h"
#include "support/memory.h"
#include "support/strings.h"

// Moves the parts of a file information table between memory and a stream: the start with its root
// count, entry names, file fields, name lists, and a root's drive or share. The parts carry no
// tags, so a reader must ask for them in the order they were written. Apart from the start,
// failures show only in the stream's status.
void WriteFileTableStart(Stream& stream, uint8_t rootCount)
{
    FileTableHeader header = {};
    memcpy(header.Magic, ResourceMagic, sizeof(header.Magic));
    header.Version = FileTableVersion;
    header.Kind = FileTableKind;
    stream.Write(&header, sizeof(header));
    stream.Write(&rootCount, sizeof(rootCount));
}

int ReadFileTableStart(Stream& stream, FileTableHeader* header, uint8_t* rootCount)
{
    *rootCount = 0;
    stream.Read(header, sizeof(*header));
    if (stream.Status != StreamOk)
        return FileTableStartCut;
    // A foreign start is named before the count is looked for.
    if (memcmp(header->Magic, ResourceMagic, sizeof(header->Magic)) != 0)
        return FileTableNotGnom;
    // The kind is tested before the version, whose number means something only for this kind.
    // Older versions pass, and the caller finds the number in header.
    if (header->Kind != FileTableKind)
        return FileTableForeignKind;
    if (header->Version > FileTableVersion)
        return FileTableNewerVersion;
    stream.Read(rootCount, sizeof(*rootCount));
    return stream.Status == StreamOk ? FileTableStartOk : FileTableStartCut;
}

// Tests the size first, so short input is refused before its bytes are read. The version is not
// looked at: a newer table is still recognised here, though ReadFileTableStart refuses it.
bool IsFileTableStart(const void* bytes, size_t size)
{
    const uint8_t* start = static_cast<const uint8_t*>(bytes);
    return size >= FileTableKindEnd && memcmp(start, ResourceMagic, sizeof(ResourceMagic)) == 0
        && start[offsetof(FileTableHeader, Kind)] == FileTableKind;
}

void ReadEntryNames(Stream& stream, char** longName, char** shortName)
{
    *longName = stream.ReadStr();
    *shortName = stream.ReadStr();
}

void WriteEntryNames(Stream& stream, const char* longName, const char* shortName)
{
    stream.WriteStr(longName);
    stream.WriteStr(shortName);
}

// Returns null for an empty name, else buffer or, when the name and its terminator do not fit, a
// new block. With size 16, 15 characters fit and 16 spill. spill is set only in that case, so the
// caller must set it to null beforehand and release the block afterwards.
const char* ReadEntryName(Stream& stream, char* buffer, size_t size, char** spill)
{
    uint16_t length = 0;
    stream.Read(&length, sizeof(length));
    if (length == 0)
        return nullptr;
    char* name = buffer;
    if ((size_t)length + 1 > size)
        name = *spill = (char*)GeneralAllocate((size_t)length + 1);
    stream.Read(name, length);
    name[length] = 0;
    return name;
}

// The struct's bytes are the stored form, so changing a member of StoredFileFields changes the
// file format.
void ReadFileFields(Stream& stream, StoredFileFields* fields)
{
    stream.Read(fields, sizeof(*fields));
}

void WriteFileFields(Stream& stream, const StoredFileFields& fields)
{
    stream.Write(&fields, sizeof(fields));
}

void NameList::Clear()
{
    for (uint16_t i = 0; i < Count; i++)
        StrRelease(Names[i]);
    GeneralRelease(Names);
    Names = nullptr;
    Count = 0;
}

// Expects an empty list, since it does not release earlier names.
void NameList::Load(Stream& stream)
{
    uint16_t count = 0;
    stream.Read(&count, sizeof(count));
    if (count == 0 || stream.Status != StreamOk)
        return;
    Names = (char**)GeneralAllocate(count * sizeof(char*));
    // Count itself is the loop variable, so Clear visits only slots that were assigned: if the
    // third of 5 reads fails, Count ends at 3.
    for (Count = 0; Count < count && stream.Status == StreamOk; Count++)
        Names[Count] = stream.ReadStr();
}

// An empty list is stored as just its count of 0, where Load stops too.
void NameList::Store(Stream& stream) const
{
    stream.Write(&Count, sizeof(Count));
    for (uint16_t i = 0; i < Count; i++)
        stream.WriteStr(Names[i]);
}

uint8_t ReadRootDrive(Stream& stream)
{
    uint8_t drive = 0;
    stream.Read(&drive, sizeof(drive));
    return drive;
}

void WriteRootDrive(Stream& stream, uint8_t drive)
{
    stream.Write(&drive, sizeof(drive));
}

char* ReadRootShare(Stream& stream)
{
    return stream.ReadStr();
}

void WriteRootShare(Stream& stream, const char* share)
{
    stream.WriteStr(share);
}
