// The in-memory stream.

#include "byte_stream.h"

#include <string.h>

int32_t ByteStream::GetPos()
{
    return Status == StreamOk ? (int32_t)Position : 0;
}

int32_t ByteStream::GetSize()
{
    return Status == StreamOk ? (int32_t)Data.size() : -1;
}

bool ByteStream::Read(void* buffer, uint32_t count)
{
    // Seek, Truncate and Write keep Position at or below Data.size(), so this subtraction cannot
    // wrap, and a huge count cannot slip past as it could in Position + count.
    if (Status == StreamOk && count <= Data.size() - Position) {
        if (count != 0)
            memcpy(buffer, Data.data() + Position, count);
        Position += count;
        return true;
    }
    // An earlier error stays as first reported. A short read hands over nothing of what is left: 4
    // bytes asked at 8 of 10 give four zeros and Position stays 8.
    if (Status == StreamOk)
        Error(StreamReadError, StreamInfoEndOfData);
    if (count != 0)
        memset(buffer, 0, count);
    return false;
}

bool ByteStream::Seek(int32_t position)
{
    if (Status != StreamOk)
        return false;
    // The end itself is a valid position, where Write appends.
    if (position < 0 || (size_t)position > Data.size()) {
        Error(StreamSeekError, StreamInfoBadData);
        return false;
    }
    Position = (size_t)position;
    return true;
}

void ByteStream::Truncate()
{
    if (Status == StreamOk)
        Data.resize(Position);
}

bool ByteStream::Write(const void* buffer, uint32_t count)
{
    if (Status != StreamOk)
        return false;
    // Grows only for the part past the end; a write in the middle leaves the bytes behind it.
    if (Data.size() < Position + count)
        Data.resize(Position + count);
    if (count != 0)
        memcpy(Data.data() + Position, buffer, count);
    Position += count;
    return true;
}
