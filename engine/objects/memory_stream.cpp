// The in-memory stream.

#include "memory_stream.h"

#include <windows.h>

#include <string.h>

// A stream kept in a byte string, with one position shared by reads and writes. After the first
// error the status stays set: reads then give zeros, and seeks and writes do nothing.
int32_t MemoryStream::GetPos()
{
    return Status == StreamOk ? (int32_t)Position : 0;
}

int32_t MemoryStream::GetSize()
{
    return Status == StreamOk ? (int32_t)Data.size() : -1;
}

bool MemoryStream::Read(void* buffer, uint32_t count)
{
    // Testing Position first keeps the subtraction from wrapping. With 10 bytes and Position 8, a
    // read of 4 fails as a whole: the buffer is zeroed and Position stays 8.
    if (Status == StreamOk && Position <= Data.size() && count <= Data.size() - Position) {
        if (count != 0)
            memcpy(buffer, Data.data() + Position, count);
        Position += count;
        return true;
    }
    if (Status == StreamOk)
        Error(StreamReadError, StreamInfoEndOfData);
    if (count != 0)
        memset(buffer, 0, count);
    return false;
}

bool MemoryStream::Seek(int32_t position)
{
    if (Status != StreamOk)
        return false;
    if (position < 0) {
        Error(StreamSeekError, ERROR_NEGATIVE_SEEK);
        return false;
    }
    Position = (size_t)position;
    return true;
}

void MemoryStream::Truncate()
{
    if (Status == StreamOk)
        Data.resize(Position);
}

bool MemoryStream::Write(const void* buffer, uint32_t count)
{
    if (Status != StreamOk)
        return false;
    // In this order the subtraction cannot wrap, whatever the position and count.
    size_t limit = SizeLimit < MaxSize ? SizeLimit : MaxSize;
    if (Position > limit || count > limit - Position) {
        Error(StreamWriteError, ERROR_DISK_FULL);
        return false;
    }
    // Growing also fills a gap left by Seek: 4 bytes of data, Position 10 and a write of 3 give 13
    // bytes, with 4 to 9 zero.
    if (Data.size() < Position + count)
        Data.resize(Position + count);
    if (count != 0)
        memcpy(&Data[Position], buffer, count);
    Position += count;
    return true;
}
