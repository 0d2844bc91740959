// The resource file reader. Every offset is checked before it is used, so a damaged or
// hostile file is refused with a result and never read outside its own bytes.

#include "resource_file_reader.h"

#include <string.h>

#include "stream.h"
#include "support/strings.h"

// The smallest stored index entry: a key of length 0 and the 12 fixed bytes.
static const uint32_t kMinEntrySize = 1 + sizeof(ResourceEntry);

ResourceFileReader::ResourceFileReader(Stream* input) : Input(input), Index(nullptr)
{
}

// A failed read inside bytes known to exist is an I/O error; one that ran out of bytes
// means the stored sizes were wrong.
static int ReadFailure(const Stream* stream)
{
    return stream->ErrorInfo == StreamInfoEndOfData ? ResourceDamaged : ResourceIoError;
}

int ResourceFileReader::Open()
{
    Index.FreeAll();
    if (Input->Status != StreamOk)
        return ResourceIoError;
    BasePos = Input->GetPos();
    int32_t size = Input->GetSize();
    if (Input->Status != StreamOk)
        return ResourceIoError;
    int32_t available = size > BasePos ? size - BasePos : 0;

    ResourceHeader header = {};
    uint32_t headerBytes = available < (int32_t)sizeof(header) ? (uint32_t)available
                                                                : sizeof(header);
    if (!Input->Seek(BasePos) || !Input->Read(&header, headerBytes))
        return ResourceIoError;
    if (headerBytes < sizeof(header.Magic)
        || memcmp(header.Magic, ResourceMagic, sizeof(header.Magic)) != 0)
        return ResourceNotThisFormat;
    if (headerBytes < sizeof(header))
        return ResourceDamaged;
    if (header.Version != ResourceVersion)
        return ResourceNotThisFormat;

    // Header, then data, then at least an empty index, then the trailer, all inside the stream.
    uint32_t indexPos = header.IndexPos;
    uint32_t trailerPos = header.TrailerPos;
    if (indexPos < sizeof(ResourceHeader) || trailerPos < indexPos
        || trailerPos - indexPos < 2 || trailerPos > (uint32_t)available
        || (uint32_t)available - trailerPos < sizeof(ResourceTrailer))
        return ResourceDamaged;
    IndexPos = (int32_t)indexPos;
    TrailerPos = (int32_t)trailerPos;

    ResourceTrailer trailer;
    if (!Input->Seek(BasePos + TrailerPos) || !Input->Read(&trailer, sizeof(trailer)))
        return ResourceIoError;
    if (memcmp(trailer.Magic, ResourceTrailerMagic, sizeof(trailer.Magic)) != 0
        || trailer.TotalSize != trailerPos + sizeof(trailer))
        return ResourceDamaged;

    int result = ReadIndex();
    if (result != ResourceOpened)
        Index.FreeAll();
    return result;
}

int ResourceFileReader::ReadIndex()
{
    if (!Input->Seek(BasePos + IndexPos))
        return ResourceIoError;
    uint32_t count = Input->ReadCount();
    if (Input->Status != StreamOk)
        return ReadFailure(Input);
    // Bounded by the index's bytes before anything is allocated for it.
    if (count > (uint32_t)(TrailerPos - IndexPos) / kMinEntrySize)
        return ResourceDamaged;
    Index.SetLimit((int32_t)count);
    for (uint32_t i = 0; i < count; i++) {
        // An entry read past the trailer may run out of stream: then the index was wrong.
        ResourceEntry* entry = static_cast<ResourceEntry*>(Index.GetItem(*Input));
        Index.AtInsert(Index.Count, entry);
        if (Input->Status != StreamOk)
            return ReadFailure(Input);
        if (Input->GetPos() - BasePos > TrailerPos)
            return ResourceDamaged;
        bool inDataArea = entry->Pos >= sizeof(ResourceHeader)
            && entry->Pos <= (uint32_t)IndexPos && entry->Size <= (uint32_t)IndexPos - entry->Pos;
        const ResourceEntry* previous = i != 0 ? static_cast<ResourceEntry*>(Index.Items[i - 1])
                                               : nullptr;
        bool inOrder = previous == nullptr || StrCompare(previous->Key(), entry->Key()) < 0;
        if (!inDataArea || !inOrder)
            return ResourceDamaged;
    }
    if (Input->GetPos() - BasePos != TrailerPos)
        return ResourceDamaged;
    return ResourceOpened;
}

ResourceEntry* ResourceFileReader::Find(const char* key)
{
    return Index.Find(key);
}

ResourceEntry* ResourceFileReader::SeekTo(const char* key)
{
    ResourceEntry* entry = Index.Find(key);
    if (entry == nullptr || !Input->Seek(BasePos + (int32_t)entry->Pos))
        return nullptr;
    return entry;
}
