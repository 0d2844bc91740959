// Reads an existing resource file (layout in resource_format.h): checks header, trailer and
// index against each other and against the stream's size, then finds entries by key.
#pragma once

#include "resource_format.h"

class Stream;

enum ResourceOpenResult {
    ResourceOpened = 0,
    ResourceNotThisFormat = -1, // no "Gnom" header of version 0x0200 at the position
    ResourceDamaged = -2,       // cut short, or header, index and trailer do not agree
    ResourceIoError = -3,       // the stream failed; its Status and ErrorInfo tell more
};

class ResourceFileReader {
public:
    Stream* Input;       // not owned
    int32_t BasePos = 0;
    int32_t IndexPos = 0;
    int32_t TrailerPos = 0;
    ResourceIndex Index; // in key order; every entry's data lie between header and index

    explicit ResourceFileReader(Stream* input);
    ResourceFileReader(const ResourceFileReader&) = delete;
    ResourceFileReader& operator=(const ResourceFileReader&) = delete;

    // Reads the resource file that starts at the stream's position; a ResourceOpenResult.
    // A refused file may leave the stream in error.
    int Open();

    ResourceEntry* Find(const char* key); // null when absent
    // Positions the stream at the entry's data; null when absent or the seek failed.
    ResourceEntry* SeekTo(const char* key);

private:
    int ReadIndex();
};
