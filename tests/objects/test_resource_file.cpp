// The resource file: its exact bytes, writer and reader round trips, and damaged files that
// the reader must refuse without reading outside them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit_helpers.h"
#include "objects/buffered_stream.h"
#include "objects/resource_file.h"
#include "objects/resource_file_reader.h"
#include "testbed.h"

namespace {

// Checks the resource file format from both sides. Small helpers build the expected header, index
// and trailer by hand, with numbers low byte first, while WriteResources runs a ResourceFile over
// a MemoryStream and returns the bytes it left. Data goes out as it is put, but index and trailer
// follow only when the writer is flushed or destroyed, so the tests close its scope before they
// look at the stream. The reader tests then open such bytes whole, cut short or altered, and check
// both what Open answers and what the index holds afterwards.
std::string U32(uint32_t value)
{
    return Bytes({(int)(value & 0xFF), (int)(value >> 8 & 0xFF), (int)(value >> 16 & 0xFF),
                  (int)(value >> 24)});
}

// The header takes 23 bytes: 4 of magic, 11 fixed ones, then trailerPos at offset 15 and indexPos
// at 19. Both positions count from the start of the resource file, and the damage table further
// down overwrites them by these offsets.
std::string Header(uint32_t trailerPos, uint32_t indexPos)
{
    return "Gnom" + Bytes({0x00, 0x02, 0x81, 0, 0, 0, 0, 0, 0, 0, 0}) + U32(trailerPos)
        + U32(indexPos);
}

// Besides its magic the trailer stores the size of the whole resource file, its own 8 bytes
// included: a trailer at 25 gives 33.
std::string Trailer(uint32_t trailerPos)
{
    return "EndR" + U32(trailerPos + 8);
}

// An entry takes 13 bytes plus the key, whose length is a single byte without a terminator. The
// key "A" therefore makes 14 bytes, the step by which the expected index positions grow.
std::string IndexEntry(const std::string& key, uint16_t kind, uint16_t version, uint32_t pos,
                       uint32_t size)
{
    return (char)key.size() + key + Bytes({kind & 0xFF, kind >> 8, version & 0xFF, version >> 8})
        + U32(pos) + U32(size);
}

// Writes entries (key, data) one after another and closes the resource file.
std::string WriteResources(const std::vector<std::pair<std::string, std::string>>& entries)
{
    MemoryStream stream;
    {
        // The inner scope matters: the writer's destructor appends index and trailer, so
        // stream.Data is complete only after the closing brace. The stream is declared outside
        // because it must outlive the writer.
        ResourceFile file(&stream);
        for (const auto& entry : entries) {
            ResourceEntry* e = file.BeginPut(entry.first.c_str());
            stream.Write(entry.second.data(), (uint32_t)entry.second.size());
            file.EndPut(e);
        }
    }
    EXPECT_EQ(stream.Status, StreamOk);
    return stream.Data;
}

TEST(ResourceFile, EmptyFileIs33Bytes)
{
    std::string expected = Header(25, 23) + Bytes({0, 0}) + Trailer(25);
    EXPECT_EQ(expected.size(), 33u);
    EXPECT_EQ(Hex(WriteResources({})), Hex(expected));
}

TEST(ResourceFile, OneEntry)
{
    // The data runs from 23 to 28, where the index starts. Its 2-byte count and one 14-byte entry
    // put the trailer at 44, and 8 more bytes make 52.
    std::string expected = Header(44, 28) + "12345" + Bytes({1, 0})
        + IndexEntry("A", 0, 0, 23, 5) + Trailer(44);
    EXPECT_EQ(expected.size(), 52u);
    EXPECT_EQ(Hex(WriteResources({{"A", "12345"}})), Hex(expected));
}

TEST(ResourceFile, KeysInByteOrderAndAKeyWrittenTwice)
{
    // Data: aa bb BB aaa; the first "a" stays behind as unreferenced bytes.
    std::string expected = Header(76, 32) + "aabbBBaaa" + Bytes({3, 0})
        + IndexEntry("B", 0, 0, 27, 2) + IndexEntry("a", 0, 0, 29, 3)
        + IndexEntry("b", 0, 0, 25, 2) + Trailer(76);
    EXPECT_EQ(Hex(WriteResources({{"a", "aa"}, {"b", "bb"}, {"B", "BB"}, {"a", "aaa"}})),
              Hex(expected));
}

TEST(ResourceFile, VersionMarkerDeleteAndKeyLength)
{
    MemoryStream stream;
    {
        ResourceFile file(&stream);
        // The marker has no data of its own, so it shares position 23 with the entry that follows
        // and has size 0. In the index it still comes last, since '~' sorts after '.'.
        ResourceEntry* marker = file.BeginPutVersion(0x0101);
        ASSERT_NE(marker, nullptr);
        ResourceEntry* data = file.BeginPut(".data");
        stream.Write("xyz", 3);
        file.EndPut(data);
        data->EntryVersion = 7; // the writer's own until the flush

        // The index stores a key's length in one byte, so 255 characters is the longest key and
        // 256 gets no entry at all.
        EXPECT_EQ(file.BeginPut(std::string(256, 'k').c_str()), nullptr);
        ResourceEntry* longest = file.BeginPut(std::string(255, 'k').c_str());
        ASSERT_NE(longest, nullptr);
        file.EndPut(longest);
        // Deleting takes the long key out of the index again, and deleting a key that is absent
        // changes nothing. The count of 2 leaves just ".data" and the version marker.
        file.Delete(std::string(255, 'k').c_str());
        file.Delete("absent");
        EXPECT_EQ(file.Index.Count, 2);
    }
    std::string expected = Header(23 + 3 + 2 + 18 + 25, 26) + "xyz" + Bytes({2, 0})
        + IndexEntry(".data", 0, 7, 23, 3) + IndexEntry("~VERSIONDATA", 0xFFFF, 0x0101, 23, 0)
        + Trailer(71);
    EXPECT_EQ(Hex(stream.Data), Hex(expected));
}

TEST(ResourceFile, AFailedEntryLeavesNoKey)
{
    MemoryStream stream;
    // The header and "12" end at 25, so 10 more bytes would reach 35 and pass the limit of 30. The
    // write fails whole and leaves no partial data behind.
    stream.SizeLimit = 30;
    {
        ResourceFile file(&stream);
        ResourceEntry* ok = file.BeginPut("ok");
        stream.Write("12", 2);
        file.EndPut(ok);
        ResourceEntry* failed = file.BeginPut("failed");
        stream.Write("0123456789", 10);
        EXPECT_EQ(stream.Status, StreamWriteError);
        // EndPut sees the stream in error and drops the key, so the index never names data that
        // was not written.
        file.EndPut(failed);
        EXPECT_EQ(file.Index.Count, 1);
        // The error has to be cleared and the limit lifted before the scope ends, because the
        // destructor still has to write index and trailer: 17 index bytes from 25 and 8 more bring
        // the file to 50.
        stream.Reset();
        stream.SizeLimit = MemoryStream::MaxSize;
    }
    std::string expected = Header(23 + 2 + 2 + 15, 25) + "12" + Bytes({1, 0})
        + IndexEntry("ok", 0, 0, 23, 2) + Trailer(42);
    EXPECT_EQ(Hex(stream.Data), Hex(expected));
}

TEST(ResourceFile, StartsAtTheStreamsPosition)
{
    MemoryStream stream(std::string("prefix"));
    stream.Seek(6);
    {
        ResourceFile file(&stream);
        ResourceEntry* entry = file.BeginPut("A");
        stream.Write("12345", 5);
        file.EndPut(entry);
    }
    // The bytes after the prefix equal those of a file written at position 0, so stored positions
    // are relative to where the writer started. The reader adds its BasePos of 6 to find them in
    // the stream.
    EXPECT_EQ(Hex(stream.Data), Hex("prefix" + WriteResources({{"A", "12345"}})));

    stream.Seek(6);
    ResourceFileReader reader(&stream);
    ASSERT_EQ(reader.Open(), ResourceOpened);
    EXPECT_EQ(reader.BasePos, 6);
    ResourceEntry* entry = reader.SeekTo("A");
    ASSERT_NE(entry, nullptr);
    char data[6] = {};
    EXPECT_TRUE(stream.Read(data, entry->Size));
    EXPECT_STREQ(data, "12345");
}

// Reads every entry's data back and writes them again in the same order of positions.
std::string RewriteThroughReader(Stream& input)
{
    ResourceFileReader reader(&input);
    EXPECT_EQ(reader.Open(), ResourceOpened);
    std::vector<ResourceEntry*> byPosition;
    for (int32_t i = 0; i < reader.Index.Count; i++)
        byPosition.push_back(static_cast<ResourceEntry*>(reader.Index.At(i)));
    // Index order is key order, so the entries are sorted back into the order of their data. At
    // equal positions the smaller goes first: were a 37-byte entry at 23 written before an empty
    // one also at 23, the empty one would move to 60 and the files would differ.
    std::stable_sort(byPosition.begin(), byPosition.end(),
                     [](const ResourceEntry* a, const ResourceEntry* b) {
                         return a->Pos < b->Pos || (a->Pos == b->Pos && a->Size < b->Size);
                     });
    MemoryStream output;
    {
        ResourceFile file(&output);
        for (ResourceEntry* entry : byPosition) {
            std::string data(entry->Size, '\0');
            EXPECT_NE(reader.SeekTo(entry->Key()), nullptr);
            EXPECT_TRUE(input.Read(&data[0], entry->Size));
            ResourceEntry* copy = file.BeginPut(entry->Key());
            output.Write(data.data(), entry->Size);
            file.EndPut(copy);
            // Kind and version can be set after EndPut because the index is written only when the
            // writer closes. This is how the version marker survives although it is copied through
            // plain BeginPut.
            copy->EntryKind = entry->EntryKind;
            copy->EntryVersion = entry->EntryVersion;
        }
    }
    return output.Data;
}

TEST(ResourceFileReader, ReadsBackWhatTheWriterWroteByteForByte)
{
    ScratchDir dir;
    std::string path = dir / "STORE.DAT";
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 40; i++) {
        std::string data;
        for (int j = 0; j < i * 37; j++)
            data += (char)(i + j * 13);
        // 7 and 40 share no factor, so the 40 keys are all different but not in the order they are
        // written. Sizes run from 0 to 39 * 37 = 1443 bytes, past the 1024-byte buffer of the
        // stream.
        entries.push_back({"key" + std::to_string(i * 7 % 40), data});
    }
    {
        BufferedStream stream(path.c_str(), CreateReadWrite | ShareRead, 1024);
        ResourceFile file(&stream);
        file.BeginPutVersion(0x0101);
        for (const auto& entry : entries) {
            ResourceEntry* e = file.BeginPut(entry.first.c_str());
            stream.Write(entry.second.data(), (uint32_t)entry.second.size());
            file.EndPut(e);
        }
        // Flushing here lets the test see the stream's status after index and trailer are written.
        // The closing brace then releases the file before it is opened for reading.
        file.Flush();
        EXPECT_EQ(stream.Status, StreamOk);
    }

    FileStream input(path.c_str(), OpenRead | ShareRead);
    ResourceFileReader reader(&input);
    ASSERT_EQ(reader.Open(), ResourceOpened);
    EXPECT_EQ(reader.Index.Count, 41);
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.first);
        ResourceEntry* found = reader.SeekTo(entry.first.c_str());
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->EntryKind, ResourceDataKind);
        std::string data(found->Size, '\0');
        EXPECT_TRUE(input.Read(&data[0], found->Size));
        EXPECT_TRUE(data == entry.second);
    }
    ResourceEntry* marker = reader.Find("~VERSIONDATA");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->EntryKind, ResourceVersionKind);
    EXPECT_EQ(marker->EntryVersion, 0x0101);
    EXPECT_EQ(marker->Size, 0u);
    EXPECT_EQ(marker->Pos, 23u);
    EXPECT_EQ(reader.Find("key40"), nullptr);
    // "key1" exists, so this shows that the lookup minds upper and lower case.
    EXPECT_EQ(reader.SeekTo("KEY1"), nullptr);

    // What the reader gives, written again, is the same file.
    input.Seek(0);
    EXPECT_TRUE(RewriteThroughReader(input) == ReadTextFile(path));
}

std::string SmallFile()
{
    return WriteResources({{"A", "12345"}, {"B", "xy"}});
}

TEST(ResourceFileReader, RefusesEveryTruncation)
{
    std::string file = SmallFile();
    for (size_t length = 0; length < file.size(); length++) {
        SCOPED_TRACE(length);
        MemoryStream stream(file.substr(0, length));
        ResourceFileReader reader(&stream);
        // Fewer than 4 bytes cannot hold the magic, so the file is not recognised. From 4 bytes on
        // the magic matches and whatever is lacking counts as damage.
        EXPECT_EQ(reader.Open(), length < 4 ? ResourceNotThisFormat : ResourceDamaged);
        EXPECT_EQ(reader.Index.Count, 0);
    }
}

TEST(ResourceFileReader, RefusesDamagedFiles)
{
    const std::string good = SmallFile();
    // Header 23, data 7 at 23, index at 30: count, "A" at 32 (Pos at 38, Size at 42), "B" at
    // 46; trailer at 60, 68 bytes in all.
    ASSERT_EQ(good.size(), 68u);
    struct Case {
        const char* name;
        size_t offset;
        std::string bytes;
        int result;
    } cases[] = {
        {"magic", 0, "Gnoo", ResourceNotThisFormat},
        {"version", 4, Bytes({0x00, 0x01}), ResourceNotThisFormat},
        {"trailer magic", 60, "EndX", ResourceDamaged},
        {"total size", 64, U32(69), ResourceDamaged},
        {"trailer beyond the end", 15, U32(61), ResourceDamaged},
        {"trailer before the index", 15, U32(29), ResourceDamaged},
        {"index before the data", 19, U32(22), ResourceDamaged},
        {"index leaves bytes before the trailer", 30, Bytes({1, 0}), ResourceDamaged},
        {"index count beyond its bytes", 30, Bytes({3, 0}), ResourceDamaged},
        {"index count in the long form", 30, Bytes({0xFF, 0xFF}), ResourceDamaged},
        {"key running out of the file", 46, Bytes({200}), ResourceDamaged},
        {"keys out of order", 33, "C", ResourceDamaged},
        {"data running into the index", 38, U32(29), ResourceDamaged},
        {"data inside the header", 38, U32(22), ResourceDamaged},
        {"size beyond the index", 42, U32(8), ResourceDamaged},
        {"size wrapping around", 42, U32(0xFFFFFFF0), ResourceDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = good;
        // The new bytes replace as many old ones, so the other offsets hold and one rule is broken
        // at a time. For the wrapping size, 23 + 0xFFFFFFF0 is 7 in 32 bits, which would pass a
        // plain comparison with the index at 30.
        damaged.replace(c.offset, c.bytes.size(), c.bytes);
        MemoryStream stream(damaged);
        ResourceFileReader reader(&stream);
        EXPECT_EQ(reader.Open(), c.result);
        EXPECT_EQ(reader.Index.Count, 0);
        EXPECT_EQ(reader.Find("A"), nullptr);
    }

    MemoryStream intact(good);
    ResourceFileReader reader(&intact);
    EXPECT_EQ(reader.Open(), ResourceOpened);
    EXPECT_EQ(reader.Index.Count, 2);

    MemoryStream failing(good);
    // The stream is in error before Open although its bytes are good, so an I/O failure must be
    // told apart from damage.
    failing.Error(StreamReadError, 5);
    ResourceFileReader failed(&failing);
    EXPECT_EQ(failed.Open(), ResourceIoError);
}

// Every byte of a small file changed in a few ways: refused or opened, never a fault (the
// native build runs this under the address and undefined-behaviour sanitizers).
TEST(ResourceFileReader, SurvivesEverySingleByteChange)
{
    const std::string good = WriteResources({{"A", "12345"}, {"~VERSIONDATA", ""}, {"b", "x"}});
    for (size_t offset = 0; offset < good.size(); offset++) {
        for (int change : {0x00, 0xFF, 0x01, 0x80}) {
            std::string damaged = good;
            damaged[offset] = (char)(change == 0x01 || change == 0x80 ? good[offset] ^ change
                                                                       : change);
            MemoryStream stream(damaged);
            ResourceFileReader reader(&stream);
            int result = reader.Open();
            // ResourceOpened has to be allowed: setting a byte to 0 that is 0 already leaves the
            // file good.
            ASSERT_TRUE(result == ResourceOpened || result == ResourceNotThisFormat
                        || result == ResourceDamaged)
                << offset << " " << change << " " << result;
            for (int32_t i = 0; result == ResourceOpened && i < reader.Index.Count; i++) {
                ResourceEntry* entry = static_cast<ResourceEntry*>(reader.Index.At(i));
                // In a file that did open, the data of an entry must still end at or before the
                // index.
                ASSERT_LE(entry->Pos + entry->Size, (uint32_t)reader.IndexPos);
            }
        }
    }
}

} // namespace
