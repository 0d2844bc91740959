// Byte streams with a sticky status, objects written by registered type id, and the string
// and integer encodings every stored format of the engine is built from.
//
// Encodings (all numbers little-endian):
//   Str         u16 length (0 for none), then the characters without terminator
//   Compact     v < 255: u8 v | else FF, then: v < 65535: u16 v | else u16 FFFF, u32 v
//   CompactStr  Compact length (0 for none), then the characters
//   Count       v < 65535: u16 v | else u16 FFFF, u32 v
//   object      u16 type id (0 for none), then the fields its class's StoreProc writes
#pragma once

#include <stdint.h>

#include "object.h"

// Stored numbers are written as the machine holds them; every target is little-endian.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "stored formats are little-endian");

// Status of a stream; 0 is no error. ErrorInfo holds the detail of the first failure.
enum StreamStatus {
    StreamOk = 0,
    StreamSeekError = -1,     // seek or truncate failed: Win32 error code
    StreamInitError = -2,     // open or create failed: Win32 error code; StreamInfoNoBuffer
    StreamReadError = -3,     // read failed or came short: Win32 error code; see below
    StreamWriteError = -4,    // write failed or came short: Win32 error code
    StreamGetError = -5,      // Get met an unregistered type id: the id
    StreamPutError = -6,      // Put met an object of an unregistered class: the class
};

// ErrorInfo values that are not plain Win32 error codes of a failed call.
enum StreamErrorInfo {
    StreamInfoNoBuffer = -7,     // with StreamInitError: a buffered stream without a buffer
    StreamInfoEndOfFile = -4,    // with StreamReadError: a text reader reached the end
    StreamInfoEndOfData = 38,    // ERROR_HANDLE_EOF: fewer bytes than asked were there
    StreamInfoBadData = 13,      // ERROR_INVALID_DATA: a stored length or count is impossible
    StreamInfoTooLong = 87,      // ERROR_INVALID_PARAMETER: a string too long for its encoding
};

class Stream;

// Makes an object of one class from the stream (the class's Load constructor).
typedef Object* (*LoadProcedure)(Stream& stream);
// Writes the fields of an object of one class (its Store).
typedef void (*StoreProcedure)(Stream& stream, const Object* object);

// One registered class. Records are linked into a list, newest first, and stay there for the
// rest of the run, so they live in static storage.
struct StreamRegistration {
    int32_t TypeId;          // 1 to 65535, unique
    const void* Class;       // the class's method table; RegisterType fills it when null
    LoadProcedure LoadProc;
    StoreProcedure StoreProc;
    StreamRegistration* Next;
};

// A TypeId of 0 (or beyond 16 bits) or one already registered is run-time error 212.
// When Class is null it is learnt from an object the LoadProc builds from a stream that is
// already in error; every Load must cope with such a stream anyway, since a damaged file
// gives one.
void RegisterType(StreamRegistration* registration);

// The registration of class T through its constructor T(Stream&) and its Store(Stream&) const.
template <class T>
StreamRegistration TypeRegistration(uint16_t typeId)
{
    return {typeId, nullptr, [](Stream& stream) -> Object* { return new T(stream); },
            [](Stream& stream, const Object* object) {
                static_cast<const T*>(object)->Store(stream);
            },
            nullptr};
}

class Stream : public Object {
public:
    int32_t Status = StreamOk;
    int32_t ErrorInfo = 0;

    // Slots in order: 0 Done, 1 Error, 2 Flush, 3 GetPos, 4 GetSize, 5 Read, 6 Seek,
    // 7 Truncate, 8 Write.
    // Records the failure; every operation then does nothing until Reset.
    virtual void Error(int32_t code, int32_t info);
    virtual void Flush() = 0;
    virtual int32_t GetPos() = 0;    // 0 while in error
    virtual int32_t GetSize() = 0;   // -1 while in error
    // True only when all count bytes arrived; otherwise the buffer holds count zero bytes.
    virtual bool Read(void* buffer, uint32_t count) = 0;
    virtual bool Seek(int32_t position) = 0; // from the start
    virtual void Truncate() = 0;             // cuts at the current position
    virtual bool Write(const void* buffer, uint32_t count) = 0;

    void Reset();

    // Null for type id 0, and for an unregistered id (StreamGetError, nothing more read).
    Object* Get();
    // Null is written as type id 0. An unregistered class writes nothing (StreamPutError).
    bool Put(const Object* object);

    // The string readers return a new string from the general allocator (StrRelease), or
    // null for length 0. The writers take null as the empty string. Writers return Status == 0.
    char* ReadStr();
    bool WriteStr(const char* text);            // at most 65535 characters
    uint32_t ReadCompact();
    bool WriteCompact(uint32_t value);
    char* ReadCompactStr();
    bool WriteCompactStr(const char* text);
    uint32_t ReadCount();
    bool WriteCount(uint32_t value);

    // A stored length or count is checked against what is left before anything is allocated
    // for it: true when the rest of the stream holds count items of itemSize bytes. Otherwise
    // the stream is put in error (StreamReadError, StreamInfoBadData) unless it already is,
    // and the result is false.
    bool CanHold(uint32_t count, uint32_t itemSize = 1);
    // Bytes from the position to the end; 0 while in error.
    uint32_t BytesLeft();

    // Copies count bytes from source's position; 0 copies the whole source from its start.
    // Stops at the first chunk that cannot be read (which is not written) or written. Returns
    // the bytes copied: the count when everything went through.
    uint32_t CopyFrom(Stream& source, uint32_t count);
    // The characters without terminator (null writes nothing); WriteLine adds CR LF.
    bool WriteText(const char* text);
    bool WriteLine(const char* text);

protected:
    Stream() = default;

private:
    char* ReadString(uint32_t length);
    bool WriteString(const char* text, bool compact);
};

// Copies count bytes in chunks of at most 65520 bytes, stopping at the first failure of
// either stream; true when both end with status 0.
bool CopyStream(Stream& destination, Stream& source, uint32_t count);
