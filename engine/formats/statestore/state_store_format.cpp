// The records of the state store and of its registry snapshot over the kit's streams (layout
// in state_store_format.h).

#include "state_store_format.h"

#include "formats/filetable/file_table_format.h"
#include "objects/stream.h"

void WriteStoreVersion(Stream& stream, uint32_t timeLow, uint32_t timeHigh)
{
    StoreVersionRecord record = {FileTableVersion, FileTableKind, timeLow, timeHigh};
    stream.Write(&record, sizeof(record));
}

bool ReadStoreVersion(Stream& stream, size_t size, StoreVersionRecord* record)
{
    stream.Read(record, sizeof(*record));
    return stream.Status == StreamOk && size == sizeof(*record);
}

bool EndsWithStartupMark(const uint8_t* bytes, size_t size)
{
    return size != 0 && bytes[size - 1] == StoreStartupEndMark;
}

uint32_t ReadRegListCount(Stream& stream)
{
    uint32_t count = 0;
    stream.Read(&count, sizeof(count));
    return count;
}

void ReadRegKeyHead(Stream& stream, char** name, uint8_t* state)
{
    *name = stream.ReadStr();
    stream.Read(state, sizeof(*state));
}

void WriteRegKeyHead(Stream& stream, const char* name, uint8_t state)
{
    stream.WriteStr(name);
    stream.Write(&state, sizeof(state));
}

void ReadRegValueHead(Stream& stream, char** name, StoredRegValueFields* fields)
{
    *name = stream.ReadStr();
    stream.Read(&fields->State, sizeof(fields->State));
    stream.Read(&fields->Type, sizeof(fields->Type));
    stream.Read(&fields->Size, sizeof(fields->Size));
}

void WriteRegValueHead(Stream& stream, const char* name, const StoredRegValueFields& fields)
{
    stream.WriteStr(name);
    stream.Write(&fields.State, sizeof(fields.State));
    stream.Write(&fields.Type, sizeof(fields.Type));
    stream.Write(&fields.Size, sizeof(fields.Size));
}
