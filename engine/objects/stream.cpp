// The stream base: sticky errors, type registration, objects and the stored encodings.

#include "stream.h"

#include <string.h>

#include "support/memory.h"
#include "support/runtime.h"

// Implements what all streams share on top of the virtual Read, Write and Seek: the error state,
// objects tagged with a type id, and length-prefixed strings and integers. Types must be
// registered before Get or Put meets them; Get finds the loader by the stored id, Put finds the id
// by the object's class pointer. The decoders lean on Read delivering zeros after a failure, so a
// broken stream decodes to 0, null or empty values and Status alone tells these from stored ones.
static StreamRegistration* g_registrations; // newest first

static const uint32_t kCopyFromChunk = 61440;
static const uint32_t kCopyStreamChunk = 65520;
static const uint32_t kLongLength = 0xFFFF; // escape of the compact and count encodings
static const uint32_t kMaxStringLength = 0x7FFFFFFF; // no stream holds more

// A stream that is in error from the start: every read gives zeros, so a Load constructor
// built over it reads nothing and makes an empty object.
namespace {
class FailedStream final : public Stream {
public:
    FailedStream() { Error(StreamReadError, StreamInfoEndOfData); }
    void Flush() override {}
    int32_t GetPos() override { return 0; }
    int32_t GetSize() override { return -1; }
    bool Read(void* buffer, uint32_t count) override
    {
        if (count != 0)
            memset(buffer, 0, count);
        return false;
    }
    bool Seek(int32_t) override { return false; }
    void Truncate() override {}
    bool Write(const void*, uint32_t) override { return false; }
};
} // namespace

static StreamRegistration* FindTypeId(uint32_t typeId)
{
    for (StreamRegistration* record = g_registrations; record != nullptr; record = record->Next) {
        if ((uint32_t)record->TypeId == typeId)
            return record;
    }
    return nullptr;
}

void RegisterType(StreamRegistration* registration)
{
    // Taken here, in the registering function itself, so that the run-time error carries the
    // address of the RegisterType call.
    void* caller = __builtin_return_address(0);
    if (registration->TypeId <= 0 || registration->TypeId > 0xFFFF
        || FindTypeId(registration->TypeId) != nullptr)
        RunTimeError(RunErrorBadRegistration, caller);
    if (registration->Class == nullptr) {
        FailedStream empty;
        Object* sample = registration->LoadProc(empty);
        if (sample == nullptr)
            RunTimeError(RunErrorBadRegistration, caller);
        registration->Class = ClassOf(sample);
        // The sample was needed only for its method table, which outlives it, so the pointer kept
        // in Class stays valid.
        Free(sample);
    }
    registration->Next = g_registrations;
    g_registrations = registration;
}

void Stream::Error(int32_t code, int32_t info)
{
    // Replaces an earlier failure without asking. Code that must keep the first one tests Status
    // beforehand, as CanHold and WriteString do.
    Status = code;
    ErrorInfo = info;
}

void Stream::Reset()
{
    Status = StreamOk;
    ErrorInfo = 0;
}

Object* Stream::Get()
{
    uint16_t typeId = 0;
    Read(&typeId, sizeof(typeId));
    // A failed read leaves 0 here as well, so null can mean a stored null or a broken stream.
    if (typeId == 0)
        return nullptr;
    StreamRegistration* record = FindTypeId(typeId);
    if (record == nullptr) {
        Error(StreamGetError, typeId);
        return nullptr;
    }
    return record->LoadProc(*this);
}

bool Stream::Put(const Object* object)
{
    if (Status != StreamOk)
        return false;
    if (object == nullptr) {
        uint16_t none = 0;
        return Write(&none, sizeof(none));
    }
    const void* objectClass = ClassOf(object);
    StreamRegistration* record = g_registrations;
    // The match is on the exact class: an object of a derived class is not found through its
    // base's registration.
    while (record != nullptr && record->Class != objectClass)
        record = record->Next;
    if (record == nullptr) {
        Error(StreamPutError, (int32_t)(uintptr_t)objectClass);
        return false;
    }
    uint16_t typeId = (uint16_t)record->TypeId;
    Write(&typeId, sizeof(typeId));
    // The id goes first because Get picks the loader from it. StoreProc returns nothing, so a
    // failure inside it shows only in Status.
    record->StoreProc(*this, object);
    return Status == StreamOk;
}

uint32_t Stream::BytesLeft()
{
    if (Status != StreamOk)
        return 0;
    int32_t position = GetPos();
    int32_t size = GetSize();
    // Status is tested again because GetPos or GetSize may have failed just now. A position at or
    // past the end gives 0 instead of a wrapped difference.
    return Status == StreamOk && size > position ? (uint32_t)(size - position) : 0;
}

bool Stream::CanHold(uint32_t count, uint32_t itemSize)
{
    // The product needs 64 bits: 0x40000000 items of 4 bytes would wrap to 0 in 32 bits and pass
    // the test.
    if (Status == StreamOk && (uint64_t)count * itemSize <= BytesLeft())
        return true;
    if (Status == StreamOk)
        Error(StreamReadError, StreamInfoBadData);
    return false;
}

char* Stream::ReadString(uint32_t length)
{
    if (length == 0)
        return nullptr;
    // A 16-bit length costs at most 64 KiB even when damaged, and its read then fails; a
    // longer one must be there, or a damaged length would take up to 2 GiB before the read.
    if (length > kLongLength && !CanHold(length))
        return nullptr;
    char* text = (char*)GeneralAllocate((size_t)length + 1);
    // If this read fails, the buffer is all zeros and the caller gets an allocated empty string,
    // not null, which still has to be released.
    Read(text, length);
    text[length] = 0;
    return text;
}

bool Stream::WriteString(const char* text, bool compact)
{
    size_t length = text != nullptr ? strlen(text) : 0;
    // A length that its field cannot hold would leave a stream that reads back as garbage.
    if (length > (compact ? kMaxStringLength : kLongLength)) {
        if (Status == StreamOk)
            Error(StreamWriteError, StreamInfoTooLong);
        return false;
    }
    if (compact) {
        WriteCompact((uint32_t)length);
    } else {
        uint16_t shortLength = (uint16_t)length;
        Write(&shortLength, sizeof(shortLength));
    }
    if (length != 0)
        Write(text, (uint32_t)length);
    return Status == StreamOk;
}

char* Stream::ReadStr()
{
    uint16_t length = 0;
    Read(&length, sizeof(length));
    return ReadString(length);
}

bool Stream::WriteStr(const char* text)
{
    return WriteString(text, false);
}

char* Stream::ReadCompactStr()
{
    return ReadString(ReadCompact());
}

bool Stream::WriteCompactStr(const char* text)
{
    return WriteString(text, true);
}

uint32_t Stream::ReadCompact()
{
    uint8_t small = 0;
    Read(&small, sizeof(small));
    if (small < 0xFF)
        return small;
    return ReadCount(); // past the escape byte, the count encoding
}

bool Stream::WriteCompact(uint32_t value)
{
    // 255 itself takes the long form because FF is the escape: 254 is stored as FE, 255 as FF FF
    // 00, and 70000 as FF FF FF 70 11 01 00.
    if (value < 0xFF) {
        uint8_t small = (uint8_t)value;
        return Write(&small, sizeof(small));
    }
    uint8_t escape = 0xFF;
    Write(&escape, sizeof(escape));
    return WriteCount(value);
}

uint32_t Stream::ReadCount()
{
    uint16_t medium = 0;
    Read(&medium, sizeof(medium));
    // A failed read leaves medium at 0, so no second read is tried and the result is 0.
    if (medium < kLongLength)
        return medium;
    uint32_t large = 0;
    Read(&large, sizeof(large));
    return large;
}

bool Stream::WriteCount(uint32_t value)
{
    // 65534 is stored as FE FF, but 65535 equals the escape and becomes FF FF FF FF 00 00.
    if (value < kLongLength) {
        uint16_t medium = (uint16_t)value;
        return Write(&medium, sizeof(medium));
    }
    uint16_t escape = (uint16_t)kLongLength;
    Write(&escape, sizeof(escape));
    // This result covers the escape too: had that write failed, the stream would be in error and
    // this one would do nothing.
    return Write(&value, sizeof(value));
}

uint32_t Stream::CopyFrom(Stream& source, uint32_t count)
{
    if (count == 0) {
        source.Seek(0);
        int32_t size = source.GetSize();
        // A source in error has no size; copying "all" of it must not mean 4 GB of zeros.
        if (size <= 0)
            return 0;
        count = (uint32_t)size;
    }
    uint32_t chunk = count < kCopyFromChunk ? count : kCopyFromChunk;
    char* buffer = (char*)GeneralAllocate(chunk);
    // A chunk that could not be read holds zeros, not the source's bytes: it is not written,
    // and the copy ends there.
    uint32_t copied = 0;
    while (copied < count) {
        uint32_t part = count - copied < chunk ? count - copied : chunk;
        if (!source.Read(buffer, part) || !Write(buffer, part))
            break;
        copied += part;
    }
    GeneralRelease(buffer);
    return copied;
}

bool Stream::WriteText(const char* text)
{
    if (text != nullptr && *text != 0)
        Write(text, (uint32_t)strlen(text));
    // Reports the stream's state even when nothing was written, so empty text on a stream in error
    // still gives false.
    return Status == StreamOk;
}

bool Stream::WriteLine(const char* text)
{
    WriteText(text);
    return Write("\r\n", 2);
}

bool CopyStream(Stream& destination, Stream& source, uint32_t count)
{
    // Here 0 copies nothing, unlike in CopyFrom, and the result is then just the state of both
    // streams.
    if (count != 0) {
        uint32_t chunk = count < kCopyStreamChunk ? count : kCopyStreamChunk;
        char* buffer = (char*)HeapAllocate(chunk);
        for (uint32_t left = count; left != 0;) {
            uint32_t part = left < chunk ? left : chunk;
            // The read is tested before the write, so the zeros of a failed read never reach the
            // destination. Parts copied earlier stay there.
            if (!source.Read(buffer, part) || !destination.Write(buffer, part))
                break;
            left -= part;
        }
        // Reached after a failure too, since the loop is left by break and not by return.
        HeapRelease(buffer);
    }
    return source.Status == StreamOk && destination.Status == StreamOk;
}
