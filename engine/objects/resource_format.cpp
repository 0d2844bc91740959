// Index entries of the resource file and the index that holds them.

#include "resource_format.h"

#include <string.h>

#include "stream.h"
#include "support/memory.h"
#include "support/strings.h"

// Builds, orders and streams the named entries of a resource file's index. An entry is a single
// heap block with its key behind the fixed fields, so loading and storing move two plain byte
// runs. The collection base handles untyped items and comes back through the overrides here to
// free, compare and stream them.
const char ResourceMagic[4] = {'G', 'n', 'o', 'm'};
const char ResourceTrailerMagic[4] = {'E', 'n', 'd', 'R'};
const char ResourceVersionKey[] = "~VERSIONDATA";

ResourceEntry* ResourceEntry::Make(const char* key, uint32_t length)
{
    // The extra byte is for the terminator: a key of 5 characters takes 12 + 5 + 1 = 18 bytes.
    size_t size = sizeof(ResourceEntry) + length + 1;
    ResourceEntry* entry = static_cast<ResourceEntry*>(GeneralAllocate(size));
    // Zeroing also terminates the key, since neither the copy below nor GetItem's read supplies a
    // terminator.
    memset(static_cast<void*>(entry), 0, size);
    if (key != nullptr)
        memcpy(entry->Key(), key, length);
    return entry;
}

void ResourceEntry::Release(ResourceEntry* entry)
{
    GeneralRelease(entry);
}

ResourceIndex::ResourceIndex(ResourceFile* owner) : SortedCollection(0, 8), Owner(owner)
{
}

ResourceIndex::~ResourceIndex()
{
    // Has to happen in this destructor: once the base destructor runs, virtual calls no longer
    // reach this class's FreeItem.
    FreeAll();
}

void ResourceIndex::FreeItem(void* item)
{
    ResourceEntry::Release(static_cast<ResourceEntry*>(item));
}

void* ResourceIndex::GetItem(Stream& stream)
{
    uint8_t length = 0;
    // If this read fails, length is 0 and the result is a zeroed entry with an empty key, not
    // null; callers look at the stream's Status.
    stream.Read(&length, sizeof(length));
    ResourceEntry* entry = ResourceEntry::Make(nullptr, length);
    stream.Read(entry->Key(), length);
    stream.Read(entry, sizeof(ResourceEntry));
    return entry;
}

void ResourceIndex::PutItem(Stream& stream, void* item) const
{
    const ResourceEntry* entry = static_cast<const ResourceEntry*>(item);
    // Keys must not exceed ResourceMaxKey, the largest length this byte can hold.
    uint8_t length = (uint8_t)strlen(entry->Key());
    stream.Write(&length, sizeof(length));
    stream.Write(entry->Key(), length);
    stream.Write(entry, sizeof(ResourceEntry));
}

int ResourceIndex::Compare(const void* key1, const void* key2)
{
    return StrCompare(static_cast<const char*>(key1), static_cast<const char*>(key2));
}

const void* ResourceIndex::KeyOf(void* item)
{
    return static_cast<ResourceEntry*>(item)->Key();
}

ResourceEntry* ResourceIndex::Find(const char* key)
{
    int32_t index;
    return Search(key, &index) ? static_cast<ResourceEntry*>(Items[index]) : nullptr;
}
