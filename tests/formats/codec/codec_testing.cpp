// Helpers of the codec tests.

#include "codec_testing.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <random>

#include "testbed.h"

// A fault (an overrun reaching a fence) ends the test program at once with a message,
// instead of waiting for a debugger until the test times out.
static LONG WINAPI ReportFault(EXCEPTION_POINTERS* exception)
{
    fprintf(stderr, "fault %08lX at %p\n", exception->ExceptionRecord->ExceptionCode,
            exception->ExceptionRecord->ExceptionAddress);
    // TerminateProcess does not flush the C runtime's buffers, so the message has to be pushed out
    // first.
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Initialising a namespace-scope object makes the call run at program start, before main runs any
// test.
static const LPTOP_LEVEL_EXCEPTION_FILTER previousFilter =
    SetUnhandledExceptionFilter(ReportFault);

FencedBuffer::FencedBuffer(size_t size) : size_(size)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    size_t page = system.dwPageSize;
    // Rounds size up to whole pages and adds one for the fence. With 4096-byte pages, size 10
    // gives 2 pages and data_ at offset 4086; size 0 gives only the fence, so any access faults.
    size_t pages = (size + page - 1) / page + 1;
    region_ = VirtualAlloc(nullptr, pages * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (region_ == nullptr) {
        ADD_FAILURE() << "VirtualAlloc failed: " << GetLastError();
        data_ = nullptr;
        return;
    }
    uint8_t* fence = (uint8_t*)region_ + (pages - 1) * page;
    DWORD old;
    EXPECT_TRUE(VirtualProtect(fence, page, PAGE_NOACCESS, &old));
    data_ = fence - size;
}

FencedBuffer::FencedBuffer(const Bytes& bytes) : FencedBuffer(bytes.size())
{
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
        memcpy(data_, bytes.data(), bytes.size());
}

FencedBuffer::~FencedBuffer()
{
    // MEM_RELEASE needs the base address and a size of 0, which is why region_ is kept apart from
    // data_.
    if (region_ != nullptr)
        VirtualFree(region_, 0, MEM_RELEASE);
}

int DecodeFenced(const Bytes& block, Bytes* out)
{
    FencedBuffer in(block);
    FencedBuffer output(MaxBlockOutput);
    int result = DecodeBlock(in.data(), in.size(), output.data());
    // A result of zero or more is the byte count; on a damaged block *out stays as it was.
    if (out != nullptr && result >= 0)
        out->assign(output.data(), output.data() + result);
    return result;
}

void BlockBuilder::Put(unsigned bit)
{
    bits_ |= (bit & 1) << used_;
    // Fills in the finished word and reserves the next at once, ahead of the current token's
    // bytes. After fifteen literals the block has 18 bytes; the sixteenth's bit reserves bytes 18
    // and 19, and its value lands at 20.
    if (++used_ == 16) {
        block_[word_] = (uint8_t)bits_;
        block_[word_ + 1] = (uint8_t)(bits_ >> 8);
        word_ = block_.size();
        block_.push_back(0);
        block_.push_back(0);
        bits_ = 0;
        used_ = 0;
    }
}

void BlockBuilder::Word(unsigned value)
{
    block_.push_back((uint8_t)value);
    block_.push_back((uint8_t)(value >> 8));
}

// Puts the top five bits of 8192 - distance in bits 11-15, the length code in bits 8-10 and the
// rest in the low byte. Distance 3 with code 7: 8189 is 0x1FFD, giving 0xFFFD.
static unsigned LongWord(unsigned distance, unsigned code)
{
    unsigned reversed = 8192 - distance;
    return (reversed >> 8) << 11 | code << 8 | (reversed & 0xFF);
}

BlockBuilder& BlockBuilder::Literal(uint8_t value)
{
    Put(1);
    block_.push_back(value);
    return *this;
}

BlockBuilder& BlockBuilder::Short(unsigned length, unsigned distance)
{
    Put(0);
    Put(0);
    Put((length - 2) >> 1);
    Put((length - 2) & 1);
    block_.push_back((uint8_t)(256 - distance));
    return *this;
}

// Lengths 3 to 9 become codes 1 to 7. Length 2 would give code 0, which announces a length byte,
// so it needs LongExtended.
BlockBuilder& BlockBuilder::Long(unsigned length, unsigned distance)
{
    Put(0);
    Put(1);
    Word(LongWord(distance, length - 2));
    return *this;
}

BlockBuilder& BlockBuilder::LongExtended(unsigned length, unsigned distance)
{
    Put(0);
    Put(1);
    Word(LongWord(distance, 0));
    // Length 256 is stored as 255. Length 1 would be stored as 0, which is the end code.
    block_.push_back((uint8_t)(length - 1));
    return *this;
}

BlockBuilder& BlockBuilder::End()
{
    Put(0);
    Put(1);
    Word(0);
    block_.push_back(0);
    return *this;
}

// Patches the unfinished control word into a copy, so more tokens can still be added afterwards.
// Its unused high bits are zero.
Bytes BlockBuilder::Take()
{
    Bytes block = block_;
    block[word_] = (uint8_t)bits_;
    block[word_ + 1] = (uint8_t)(bits_ >> 8);
    return block;
}

std::vector<Bytes> EncodeAll(const Bytes& data, EncodeLevel level)
{
    BlockEncoder encoder(level);
    std::vector<Bytes> blocks;
    Bytes block(MaxBlockSize);
    size_t position = 0;
    while (position < data.size()) {
        size_t consumed = 0;
        size_t size = encoder.Encode(data.data() + position, data.size() - position,
                                     block.data(), &consumed);
        // Without progress the loop would never end, so the test fails here and keeps the blocks
        // made so far.
        if (consumed == 0) {
            ADD_FAILURE() << "no progress at " << position;
            break;
        }
        blocks.emplace_back(block.begin(), block.begin() + size);
        position += consumed;
    }
    return blocks;
}

// The same seed gives the same bytes, as the standard fixes mt19937's output. Values wrap at 256,
// so an alphabet of 256 covers all byte values; it must not be 0.
Bytes RandomBytes(size_t size, unsigned seed, unsigned alphabet)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes)
        b = (uint8_t)('a' + random() % alphabet);
    return bytes;
}

Bytes TextLike(size_t size, unsigned seed)
{
    static const char* const words[] = {
        "the ", "setup ", "program ", "copies ", "files ", "to ", "your ", "computer", ", ",
        "and ", "records ", "what ", "it ", "changed", ".\r\n", "Windows ", "directory ",
        "system ", "folder ", "disk "};
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < size) {
        const char* word = words[random() % (sizeof words / sizeof words[0])];
        bytes.insert(bytes.end(), word, word + strlen(word));
    }
    // The last word may run past size, so it is cut off here.
    bytes.resize(size);
    return bytes;
}

Bytes Repeated(size_t size, uint8_t value)
{
    return Bytes(size, value);
}

Bytes SystemFiles(size_t size)
{
    char dir[MAX_PATH];
    GetSystemDirectoryA(dir, sizeof dir);
    Bytes bytes;
    for (const char* name : {"shell32.dll", "comctl32.dll", "user32.dll", "kernel32.dll"}) {
        std::string file = ReadTextFile(std::string(dir) + "\\" + name);
        bytes.insert(bytes.end(), file.begin(), file.end());
        if (bytes.size() >= size)
            break;
    }
    // Does not stop the function: the test is marked failed and the shorter data is still
    // returned.
    EXPECT_GE(bytes.size(), size) << "system files too small";
    if (bytes.size() > size)
        bytes.resize(size);
    return bytes;
}
