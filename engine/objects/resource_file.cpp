// The resource file writer.

#include "resource_file.h"

#include <string.h>

#include "stream.h"
#include "support/strings.h"

// Writes entry data one after another behind space left for the header, while the index is kept in
// memory. Flush then puts index and trailer behind the data and goes back to fill in the header.
// Positions in the file are relative to BasePos, so it may start anywhere in the stream.
ResourceFile::ResourceFile(Stream* output)
    : Output(output), Modified(true), BasePos(output->GetPos()),
      IndexPos(sizeof(ResourceHeader)), Index(this), Version(ResourceVersion)
{
    // Modified from the start: a file without entries still needs its header and trailer.
}

ResourceFile::~ResourceFile()
{
    // The stream must still exist here, as this may write to it.
    Flush();
}

ResourceEntry* ResourceFile::BeginPut(const char* key)
{
    size_t length = strlen(key);
    if (length > ResourceMaxKey)
        return nullptr;
    int32_t index;
    ResourceEntry* entry;
    // When the key is missing, Search leaves its insertion point in index, so AtInsert keeps the
    // order.
    if (Index.Search(key, &index)) {
        entry = static_cast<ResourceEntry*>(Index.Items[index]);
    } else {
        entry = ResourceEntry::Make(key, (uint32_t)length);
        entry->EntryKind = ResourceDataKind;
        Index.AtInsert(index, entry);
    }
    entry->Pos = (uint32_t)IndexPos;
    entry->Size = 0;
    Modified = true;
    // This is where an earlier Flush put its index; new data overwrite it, and the next Flush
    // writes another further on.
    Output->Seek(BasePos + IndexPos);
    return entry;
}

void ResourceFile::EndPut(ResourceEntry* entry)
{
    if (entry == nullptr)
        return;
    if (Output->Status != StreamOk) {
        // The entry is gone after this, and IndexPos has not moved.
        Index.Free(entry);
        return;
    }
    // The size comes from the stream's position, which must still be at the end of the data. With
    // BasePos 100, Pos 23 and position 133, Size is 10 and IndexPos becomes 33.
    entry->Size = (uint32_t)(Output->GetPos() - BasePos) - entry->Pos;
    IndexPos += (int32_t)entry->Size;
}

ResourceEntry* ResourceFile::BeginPutVersion(uint16_t contentVersion)
{
    // Size stays 0 and IndexPos does not move, so there is nothing for EndPut to close.
    ResourceEntry* entry = BeginPut(ResourceVersionKey);
    entry->EntryKind = ResourceVersionKind;
    entry->EntryVersion = contentVersion;
    return entry;
}

void ResourceFile::Delete(const char* key)
{
    int32_t index;
    if (Index.Search(key, &index)) {
        Index.AtFree(index);
        Modified = true;
    }
}

void ResourceFile::Flush()
{
    if (!Modified)
        return;
    Output->Seek(BasePos + IndexPos);
    Output->WriteCount((uint32_t)Index.Count);
    for (int32_t i = 0; i < Index.Count; i++)
        Index.PutItem(*Output, Index.Items[i]);

    ResourceTrailer trailer;
    memcpy(trailer.Magic, ResourceTrailerMagic, sizeof(trailer.Magic));
    uint32_t trailerPos = (uint32_t)(Output->GetPos() - BasePos);
    trailer.TotalSize = trailerPos + sizeof(trailer);
    Output->Write(&trailer, sizeof(trailer));

    ResourceHeader header = {};
    memcpy(header.Magic, ResourceMagic, sizeof(header.Magic));
    header.Version = Version;
    header.Kind = ResourceKind;
    header.TrailerPos = trailerPos;
    header.IndexPos = (uint32_t)IndexPos;
    // The header comes last because it needs the trailer's position, known only once the index is
    // written.
    Output->Seek(BasePos);
    Output->Write(&header, sizeof(header));

    Output->Flush();
    Modified = false;
}
