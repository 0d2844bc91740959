// Writes a keyed resource file (layout in resource_format.h) into a stream it does not own.
//
// Per entry: BeginPut (or BeginPutVersion), any writes to the stream at its position, EndPut;
// one entry at a time. Done (or Flush) writes index, trailer and header. Stream errors are
// not reported here: an entry that failed is dropped at EndPut, and the caller tests the
// stream's Status after Done.
#pragma once

#include "resource_format.h"

class Stream;

class ResourceFile : public Object {
public:
    Stream* Output;
    bool Modified;     // index, trailer and header still to be written
    int32_t BasePos;
    int32_t IndexPos;  // where the next entry's data go: 23 + size of all data
    ResourceIndex Index;
    uint16_t Version;

    // Starts a new resource file at the stream's position. Nothing is written until Flush,
    // which then always writes a complete file, even one without entries.
    explicit ResourceFile(Stream* output);
    ~ResourceFile() override; // slot 0, Done: Flush, then the index goes; the stream stays

    virtual void Flush(); // slot 1

    // The entry to write key's data into (an existing one is reused, its old data left
    // unreferenced); the stream is positioned for the data. Null for a key longer than 255.
    ResourceEntry* BeginPut(const char* key);
    // Closes the entry begun last; an entry whose writing failed leaves the index.
    void EndPut(ResourceEntry* entry);
    // The version marker: no data and no EndPut follow.
    ResourceEntry* BeginPutVersion(uint16_t contentVersion);
    // The entry leaves the index; its data stay as unreferenced bytes.
    void Delete(const char* key);
};
