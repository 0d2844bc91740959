// Buffered reading and writing over FileStream's plain calls.

#include "buffered_stream.h"

#include <string.h>

#include "support/memory.h"

BufferedStream::BufferedStream(const char* fileName, uint16_t mode, uint32_t bufferSize)
    : FileStream(fileName, mode), Buffer(nullptr), BufferSize(bufferSize), BufferPtr(0),
      BufferEnd(0), BufferBase(0), Clean(true)
{
    if (bufferSize != 0)
        Buffer = (uint8_t*)HeapAllocate(bufferSize);
    else if (Status == StreamOk)
        Error(StreamInitError, StreamInfoNoBuffer);
}

BufferedStream::~BufferedStream()
{
    Flush();
    HeapRelease(Buffer);
}

void BufferedStream::Flush()
{
    if (Status != StreamOk)
        return; // the buffer stays dirty: after Reset a flush may still write it
    if (!Clean && BufferEnd > 0 && FileStream::Seek(BufferBase))
        FileStream::Write(Buffer, BufferEnd);
    if (Status == StreamOk)
        Clean = true;
}

int32_t BufferedStream::GetPos()
{
    if (Status != StreamOk)
        return 0;
    return BufferBase + (int32_t)BufferPtr;
}

int32_t BufferedStream::GetSize()
{
    if (Status != StreamOk)
        return -1;
    Flush();
    return FileStream::GetSize();
}

bool BufferedStream::Seek(int32_t position)
{
    if (Status != StreamOk)
        return false;
    if (position < 0) {
        Error(StreamSeekError, 131); // ERROR_NEGATIVE_SEEK, as the file would say
        return false;
    }
    if (position >= BufferBase && (int64_t)position <= (int64_t)BufferBase + BufferEnd) {
        BufferPtr = (uint32_t)(position - BufferBase);
    } else {
        Flush();
        BufferBase = position;
        BufferPtr = BufferEnd = 0;
    }
    return Status == StreamOk;
}

bool BufferedStream::Read(void* buffer, uint32_t count)
{
    if (Status != StreamOk)
        return FileStream::Read(buffer, count); // zeros
    if (count == 0)
        return true;
    uint8_t* out = (uint8_t*)buffer;
    uint32_t buffered = BufferEnd - BufferPtr;
    if (count <= buffered) {
        // The stored forms read their numbers two and four bytes at a time; copied in place,
        // they spare a call into the C library for each.
        const uint8_t* in = Buffer + BufferPtr;
        if (count == 2)
            memcpy(out, in, 2);
        else if (count == 4)
            memcpy(out, in, 4);
        else
            memcpy(out, in, count);
        BufferPtr += count;
        return true;
    }
    if (count <= BufferSize - BufferPtr) {
        // Top the buffer up from the file after its valid bytes; a short read is fine here.
        if (FileStream::Seek(BufferBase + (int32_t)BufferEnd)) {
            int32_t arrived = ReadSome(Buffer + BufferEnd, BufferSize - BufferEnd);
            if (arrived > 0)
                BufferEnd += (uint32_t)arrived;
        }
        if (Status == StreamOk && count <= BufferEnd - BufferPtr) {
            memcpy(out, Buffer + BufferPtr, count);
            BufferPtr += count;
            return true;
        }
        if (Status == StreamOk)
            Error(StreamReadError, StreamInfoEndOfData);
        memset(out, 0, count);
        return false;
    }
    // Too big for the buffer: what it holds, then the rest straight from the file.
    Flush();
    if (buffered != 0)
        memcpy(out, Buffer + BufferPtr, buffered);
    if (!FileStream::Seek(BufferBase + (int32_t)BufferEnd)
        || !FileStream::Read(out + buffered, count - buffered)) {
        memset(out, 0, count);
        return false;
    }
    BufferBase += (int32_t)(BufferPtr + count);
    BufferPtr = BufferEnd = 0;
    return true;
}

bool BufferedStream::Write(const void* buffer, uint32_t count)
{
    if (Status != StreamOk)
        return false;
    if (count == 0)
        return true;
    const uint8_t* data = (const uint8_t*)buffer;
    if (count <= BufferSize - BufferPtr) {
        memcpy(Buffer + BufferPtr, data, count);
        BufferPtr += count;
        if (BufferEnd < BufferPtr)
            BufferEnd = BufferPtr;
        Clean = false;
        return true;
    }
    // Valid bytes after the position are overwritten: fill the buffer to its end first, so
    // that the rest continues exactly where the flushed buffer stops.
    uint32_t direct = count;
    if (BufferPtr < BufferEnd) {
        uint32_t fill = BufferSize - BufferPtr;
        memcpy(Buffer + BufferPtr, data, fill);
        data += fill;
        direct -= fill;
        BufferEnd = BufferSize;
        Clean = false;
    }
    Flush();
    if (FileStream::Seek(BufferBase + (int32_t)BufferEnd))
        FileStream::Write(data, direct);
    BufferBase += (int32_t)(BufferPtr + count);
    BufferPtr = BufferEnd = 0;
    return Status == StreamOk;
}

void BufferedStream::Truncate()
{
    if (Status != StreamOk)
        return;
    Flush();
    if (FileStream::Seek(BufferBase + (int32_t)BufferPtr))
        FileStream::Truncate();
    BufferEnd = BufferPtr;
}
