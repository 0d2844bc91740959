// A file stream with one buffer that serves both reading and writing.
//
// The buffer holds the file's bytes [BufferBase, BufferBase + BufferEnd); the stream's position
// is BufferBase + BufferPtr, with BufferPtr <= BufferEnd <= BufferSize. Clean is false while the
// buffer holds bytes not yet written to the file. After a flush the buffer stays valid, so
// reading back what was just written costs no file access.
#pragma once

#include "file_stream.h"

class BufferedStream : public FileStream {
public:
    uint8_t* Buffer;      // from HeapAllocate; null when bufferSize was 0
    uint32_t BufferSize;
    uint32_t BufferPtr;
    uint32_t BufferEnd;
    int32_t BufferBase;
    bool Clean;

    // A bufferSize of 0 gives StreamInitError with StreamInfoNoBuffer.
    BufferedStream(const char* fileName, uint16_t mode, uint32_t bufferSize);
    ~BufferedStream() override; // flushes

    void Flush() override;
    int32_t GetPos() override;   // no file call
    int32_t GetSize() override;  // flushes first
    bool Read(void* buffer, uint32_t count) override;
    bool Seek(int32_t position) override;
    void Truncate() override;
    bool Write(const void* buffer, uint32_t count) override;
};
