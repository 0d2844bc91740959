// The buffered stream against a plain model: random operations of sizes around the buffer's
// on a real file and on a byte string, compared step by step and in the file's final bytes.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kit_helpers.h"
#include "objects/buffered_stream.h"
#include "testbed.h"

namespace {

// Random operations go to the stream and to a FileModel side by side, with status and position
// compared after each step and the bytes on disk once the stream is destroyed. The smaller tests
// pin down when buffered bytes reach the file: on Flush, on GetSize and at destruction. They also
// cover streams whose construction failed. Sharing for reading lets ReadTextFile look at the file
// while the stream still holds it open.
const uint16_t kCreate = CreateReadWrite | ShareRead; // 35: others may read

// What a file with a position is: the model the buffered stream must be equal to.
struct FileModel {
    std::string bytes;
    size_t position = 0;

    bool Read(std::string* out, size_t count)
    {
        // The position is tested first so that the unsigned subtraction cannot wrap. With 10 bytes
        // and position 8, a count of 2 succeeds and 3 fails. A failed read leaves the position
        // alone, and a read of nothing succeeds even past the end.
        if (count != 0 && (position > bytes.size() || count > bytes.size() - position))
            return false;
        *out = bytes.substr(position < bytes.size() ? position : bytes.size(), count);
        position += count;
        return true;
    }
    void Write(const std::string& data)
    {
        // Writing 3 bytes at position 7 of a 5-byte file makes it 10 bytes long, with bytes 5 and
        // 6 as the gap.
        if (bytes.size() < position + data.size())
            bytes.resize(position + data.size()); // a gap reads as zeros
        bytes.replace(position, data.size(), data);
        position += data.size();
    }
    // Works in both directions: a position past the end extends the file with zeros.
    void Truncate() { bytes.resize(position); }
};

struct ModelCase {
    unsigned seed;
    uint32_t bufferSize;
};

void RunModel(const std::string& path, const ModelCase& c, int steps)
{
    // A fixed seed repeats the same operations on each run, so a failing trace can be reproduced.
    std::mt19937 random(c.seed);
    // The limit itself is included: a 64-byte buffer gives counts from 0 to 160 below.
    auto upTo = [&random](uint32_t limit) { return (uint32_t)(random() % (limit + 1)); };
    FileModel model;
    std::string trace;
    {
        // The inner scope destroys the stream before the file is compared, so bytes still in the
        // buffer must have been written by then.
        BufferedStream stream(path.c_str(), kCreate, c.bufferSize);
        ASSERT_EQ(stream.Status, StreamOk);
        for (int step = 0; step < steps; step++) {
            // Sizes around the buffer size, so every path of Read and Write is taken.
            uint32_t count = upTo(c.bufferSize * 5 / 2);
            switch (random() % 7) {
            case 0:
            case 1: {
                std::string data;
                for (uint32_t i = 0; i < count; i++)
                    data += (char)(random() & 0xFF);
                trace += " W" + std::to_string(count);
                EXPECT_TRUE(stream.Write(data.data(), count)) << trace;
                model.Write(data);
                break;
            }
            case 2:
            case 3: {
                std::string expected;
                // The filler is neither zero nor expected data, so a failed read that left bytes
                // untouched would show.
                std::string got(count, '\x55');
                trace += " R" + std::to_string(count);
                bool ok = model.Read(&expected, count);
                ASSERT_EQ(stream.Read(&got[0], count), ok) << trace;
                if (ok) {
                    ASSERT_TRUE(got == expected) << trace;
                } else {
                    // Past the end: zeros and a read error; the test then carries on.
                    ASSERT_EQ(got, std::string(count, '\0')) << trace;
                    ASSERT_EQ(stream.Status, StreamReadError) << trace;
                    // A failed stream refuses further work until Reset. The seek then puts it back
                    // where the model stayed.
                    stream.Reset();
                    ASSERT_TRUE(stream.Seek((int32_t)model.position)) << trace;
                }
                break;
            }
            case 4: {
                // The target may lie up to half a buffer past the end, so later writes leave gaps
                // and later reads fail.
                uint32_t position = upTo((uint32_t)model.bytes.size() + c.bufferSize / 2);
                trace += " S" + std::to_string(position);
                EXPECT_TRUE(stream.Seek((int32_t)position)) << trace;
                model.position = position;
                break;
            }
            case 5:
                trace += " T";
                stream.Truncate();
                model.Truncate();
                break;
            default:
                trace += " Z";
                // The size must include bytes that are still only in the buffer.
                EXPECT_EQ(stream.GetSize(), (int32_t)model.bytes.size()) << trace;
                break;
            }
            ASSERT_EQ(stream.Status, StreamOk) << trace;
            ASSERT_EQ(stream.GetPos(), (int32_t)model.position) << trace;
        }
    }
    std::string onDisk = ReadTextFile(path);
    EXPECT_EQ(onDisk.size(), model.bytes.size()) << trace;
    EXPECT_TRUE(onDisk == model.bytes) << trace;
}

TEST(BufferedStream, BehavesLikeAPlainFileUnderRandomOperations)
{
    const ModelCase cases[] = {
        {1, 1}, {2, 7}, {3, 16}, {4, 16}, {5, 64}, {6, 64}, {7, 100}, {8, 512},
    };
    ScratchDir dir;
    for (const ModelCase& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", buffer " + std::to_string(c.bufferSize));
        // A failed ASSERT inside RunModel leaves only that call; the loop goes on with the next
        // case.
        RunModel(dir / "MODEL.BIN", c, 400);
    }
}

TEST(BufferedStream, ReadsBackWhatItWroteFromTheBuffer)
{
    ScratchDir dir;
    std::string path = dir / "BUFFER.BIN";
    BufferedStream stream(path.c_str(), kCreate, 64);
    EXPECT_TRUE(stream.Write("0123456789", 10));
    EXPECT_TRUE(stream.Seek(0));
    char text[11] = {};
    EXPECT_TRUE(stream.Read(text, 10));
    EXPECT_STREQ(text, "0123456789");
    EXPECT_EQ(ReadTextFile(path), ""); // nothing reached the file yet

    stream.Flush();
    EXPECT_EQ(ReadTextFile(path), "0123456789");
    EXPECT_TRUE(stream.Clean);
    EXPECT_EQ(stream.BufferEnd, 10u); // still valid for reading after the flush
    EXPECT_TRUE(stream.Seek(2));
    EXPECT_TRUE(stream.Read(text, 3));
    EXPECT_EQ(std::string(text, 3), "234");
}

TEST(BufferedStream, GetSizeAndDoneWriteTheBuffer)
{
    ScratchDir dir;
    std::string path = dir / "SIZE.BIN";
    {
        BufferedStream stream(path.c_str(), kCreate, 32);
        EXPECT_TRUE(stream.Write("abcdef", 6));
        EXPECT_EQ(stream.GetSize(), 6);
        EXPECT_EQ(ReadTextFile(path), "abcdef");
        EXPECT_TRUE(stream.Write("gh", 2));
    }
    // The last two bytes had only the stream's destruction to bring them to the file.
    EXPECT_EQ(ReadTextFile(path), "abcdefgh");
}

TEST(BufferedStream, WithoutABufferOrAFile)
{
    ScratchDir dir;
    BufferedStream noBuffer((dir / "NOBUF.BIN").c_str(), kCreate, 0);
    EXPECT_EQ(noBuffer.Status, StreamInitError);
    EXPECT_EQ(noBuffer.ErrorInfo, StreamInfoNoBuffer);
    EXPECT_FALSE(noBuffer.Write("x", 1));

    // The folder NONE does not exist in the fresh scratch folder, so the open fails and ErrorInfo
    // must differ from the missing-buffer case.
    BufferedStream noFile((dir / "NONE\\NO.BIN").c_str(), OpenRead, 16);
    EXPECT_EQ(noFile.Status, StreamInitError);
    EXPECT_NE(noFile.ErrorInfo, StreamInfoNoBuffer);
    char byte = 'x';
    EXPECT_FALSE(noFile.Read(&byte, 1));
    // Even a stream that never opened overwrites the caller's bytes with zeros.
    EXPECT_EQ(byte, 0);
}

} // namespace
