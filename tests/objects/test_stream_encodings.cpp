// The stored encodings byte by byte, objects by type id, sticky status, and the copy helpers.

#include <gtest/gtest.h>

#include <string>

#include "kit_helpers.h"
#include "objects/stream.h"
#include "support/strings.h"

namespace {

// Writes values into a MemoryStream, compares the bytes as hex, then seeks to 0 and reads them
// back, so writer and reader are checked against the same fixed layout. Later tests put streams
// into error by cut data, impossible lengths, unknown ids or a size limit, and check what the
// first failure leaves behind. A stream in error refuses further work until Reset, so several
// tests depend on where Reset is called. The object tests share the counter Item::Alive through a
// fixture that expects it back at 0.
TEST(StreamEncoding, CompactIntegersAtTheirBoundaries)
{
    // Up to 254 a value takes one byte. From 255 to 65534 it is FF and 16 bits, low byte first, so
    // 256 is FF 00 01. 65535 would read as the next escape, so from there on it is FF FF FF and 32
    // bits.
    struct Case {
        uint32_t value;
        std::string bytes;
    } cases[] = {
        {0, Bytes({0})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {256, Bytes({0xFF, 0x00, 0x01})},
        {65534, Bytes({0xFF, 0xFE, 0xFF})},
        {65535, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
        {0xFFFFFFFF, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        MemoryStream stream;
        EXPECT_TRUE(stream.WriteCompact(c.value));
        EXPECT_EQ(Hex(stream.Data), Hex(c.bytes));
        stream.Seek(0);
        EXPECT_EQ(stream.ReadCompact(), c.value);
        // The read must consume exactly the encoding, 7 bytes for 65535; otherwise the next field
        // in a stored form would be read from the wrong place.
        EXPECT_EQ(stream.GetPos(), (int32_t)c.bytes.size());
        EXPECT_EQ(stream.Status, StreamOk);
    }
}

TEST(StreamEncoding, CountsAtTheirBoundaries)
{
    // A count is 16 bits, low byte first, with FFFF as the escape to 32 bits. 65534 is therefore
    // the last two-byte count, and 65535 already takes six bytes.
    struct Case {
        uint32_t value;
        std::string bytes;
    } cases[] = {
        {0, Bytes({0, 0})},
        {65534, Bytes({0xFE, 0xFF})},
        {65535, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
        {0x12345678, Bytes({0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        MemoryStream stream;
        EXPECT_TRUE(stream.WriteCount(c.value));
        EXPECT_EQ(Hex(stream.Data), Hex(c.bytes));
        stream.Seek(0);
        EXPECT_EQ(stream.ReadCount(), c.value);
        EXPECT_EQ(stream.Status, StreamOk);
    }
}

TEST(StreamEncoding, Strings)
{
    // Null and "" store the same zero length, so a reader cannot tell them apart and gets null for
    // both.
    struct Case {
        const char* text;
        bool compact;
        std::string bytes;
        const char* readBack; // null: reads back as no string
    } cases[] = {
        {nullptr, false, Bytes({0, 0}), nullptr},
        {"", false, Bytes({0, 0}), nullptr},
        {"ab", false, Bytes({2, 0, 'a', 'b'}), "ab"},
        {nullptr, true, Bytes({0}), nullptr},
        {"", true, Bytes({0}), nullptr},
        {"ab", true, Bytes({2, 'a', 'b'}), "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text != nullptr ? c.text : "(null)")
                     + (c.compact ? " compact" : ""));
        MemoryStream stream;
        EXPECT_TRUE(c.compact ? stream.WriteCompactStr(c.text) : stream.WriteStr(c.text));
        EXPECT_EQ(Hex(stream.Data), Hex(c.bytes));
        stream.Seek(0);
        char* text = c.compact ? stream.ReadCompactStr() : stream.ReadStr();
        if (c.readBack == nullptr)
            EXPECT_EQ(text, nullptr);
        else
            EXPECT_STREQ(text, c.readBack);
        // The caller owns the string it read. For the empty rows text is null, so StrRelease is
        // called with null here too.
        StrRelease(text);
        EXPECT_EQ(stream.Status, StreamOk);
    }

    // Lengths at the compact escape, and the longest string the 16-bit length can carry.
    for (size_t length : {254u, 255u, 65535u}) {
        SCOPED_TRACE(length);
        std::string text(length, 'x');
        MemoryStream stream;
        EXPECT_TRUE(stream.WriteStr(text.c_str()));
        EXPECT_TRUE(stream.WriteCompactStr(text.c_str()));
        // The compact length takes 1, 3 or 7 bytes, the steps of the compact integers above.
        size_t compactHeader = length < 255 ? 1 : length < 65535 ? 3 : 7;
        // WriteStr always spends 2 bytes on the length. For 255 characters the sum is 2 + 255 + 3
        // + 255 = 515.
        EXPECT_EQ(stream.Data.size(), 2 + length + compactHeader + length);
        stream.Seek(0);
        char* first = stream.ReadStr();
        char* second = stream.ReadCompactStr();
        EXPECT_EQ(std::string(first), text);
        EXPECT_EQ(std::string(second), text);
        StrRelease(first);
        StrRelease(second);
    }
}

TEST(StreamEncoding, AStringTooLongForItsLengthFieldIsAnErrorNotGarbage)
{
    // One character more than a 16-bit length can express; stored modulo 65536 the length would be
    // 0.
    std::string text(65536, 'x');
    MemoryStream stream;
    EXPECT_FALSE(stream.WriteStr(text.c_str()));
    EXPECT_EQ(stream.Status, StreamWriteError);
    EXPECT_EQ(stream.ErrorInfo, StreamInfoTooLong);
    // The length is checked before the first byte goes out, so a refused string leaves no stray
    // length field.
    EXPECT_TRUE(stream.Data.empty());
}

TEST(StreamEncoding, ImpossibleStoredLengthsAreRefusedBeforeAllocating)
{
    // A compact length that the rest of the stream cannot hold: nothing is allocated for it
    // (2 GiB would end the program on a 32-bit Windows) and the stream says the data are bad.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"0xFFFFFFFF", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})},
        {"2^31 - 1 in a 12-byte stream",
         Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c', 'd', 'e'})},
        {"65536 with 3 bytes left", Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 'a', 'b', 'c'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStream stream(c.bytes);
        EXPECT_EQ(stream.ReadCompactStr(), nullptr);
        EXPECT_EQ(stream.Status, StreamReadError);
        EXPECT_EQ(stream.ErrorInfo, StreamInfoBadData);
        EXPECT_FALSE(stream.CanHold(1)) << "and stays in error";
    }

    // A length that the stream does hold is read as it always was.
    std::string long70000(70000, 'x');
    // The last four length bytes are 0x00011170, low byte first, which is 70000.
    MemoryStream whole(Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}) + long70000);
    char* read = whole.ReadCompactStr();
    EXPECT_EQ(whole.Status, StreamOk);
    // Building a std::string from null is undefined, so a failed read is turned into "" and shows
    // up as a mismatch.
    EXPECT_EQ(std::string(read != nullptr ? read : ""), long70000);
    StrRelease(read);

    // A length beyond the data reads zeros, and the status says so.
    MemoryStream cut(Bytes({5, 0, 'a', 'b'}));
    char* text = cut.ReadStr();
    // Unlike the compact read, which gives null for a length it refuses, ReadStr returns an
    // allocated empty string here, and it has to be released.
    EXPECT_STREQ(text, "");
    StrRelease(text);
    EXPECT_EQ(cut.Status, StreamReadError);
}

// Checks that a test leaves no Item behind. TearDown runs after the test body has returned, so
// collections local to the body have been destroyed by the time Alive is compared.
class ObjectStreamTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test, which works only because the registration happens once per
        // process: registering a type twice ends the program.
        RegisterKitTestTypes();
        Item::Alive = 0;
    }
    void TearDown() override { EXPECT_EQ(Item::Alive, 0); }
};

// Never registered, so Put finds no type id to write for it.
class Unregistered : public Object {};

TEST_F(ObjectStreamTest, NullAndUnregisteredObjects)
{
    MemoryStream stream;
    EXPECT_TRUE(stream.Put(nullptr));
    // Null is stored as type id 0 with nothing after it, and Get turns that id back into null
    // without an error.
    EXPECT_EQ(Hex(stream.Data), "00 00");
    stream.Seek(0);
    EXPECT_EQ(stream.Get(), nullptr);
    EXPECT_EQ(stream.Status, StreamOk);

    Unregistered stranger;
    MemoryStream refused;
    EXPECT_FALSE(refused.Put(&stranger));
    EXPECT_EQ(refused.Status, StreamPutError);
    EXPECT_TRUE(refused.Data.empty());
    EXPECT_FALSE(refused.Put(nullptr)); // sticky
    EXPECT_TRUE(refused.Data.empty());

    // The id 0x0539 is stored low byte first. Get cannot know how long an unknown object is, so it
    // stops after the id and reports the id in ErrorInfo.
    MemoryStream unknownId(Bytes({0x39, 0x05, 1, 2, 3, 4}));
    EXPECT_EQ(unknownId.Get(), nullptr);
    EXPECT_EQ(unknownId.Status, StreamGetError);
    EXPECT_EQ(unknownId.ErrorInfo, 0x0539);
    unknownId.Reset();
    EXPECT_EQ(unknownId.GetPos(), 2); // right after the id
}

TEST_F(ObjectStreamTest, RegisteredObjectsRoundTripNested)
{
    Collection items(2, 1);
    Item* item = new Item(0x01020304);
    // The collection takes over the item: the test never frees it, yet the fixture expects Alive
    // to be 0 at the end.
    items.Insert(item);
    LinkedList nodes;
    nodes.Add(new CountedNode("n"));

    MemoryStream stream;
    EXPECT_TRUE(stream.Put(item));
    // 29 23 is 0x2329, or 9001, the TypeId of Item; the key follows, low byte first.
    EXPECT_EQ(Hex(stream.Data), "29 23 04 03 02 01");
    items.Store(stream);
    nodes.Store(stream);
    EXPECT_EQ(stream.Status, StreamOk);

    stream.Seek(0);
    // Nothing in the stream marks where one part ends, so the reads must follow the order of the
    // writes: the single object, the collection, the list.
    Object* single = stream.Get();
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(ClassOf(single), ClassOf(item));
    EXPECT_EQ(static_cast<Item*>(single)->Key, 0x01020304);
    // This copy came straight from Get and belongs to no collection, so it is freed by hand.
    Free(single);
    Collection loadedItems(stream);
    LinkedList loadedNodes(stream);
    EXPECT_EQ(stream.Status, StreamOk);
    // 16909060 is 0x01020304 in decimal.
    EXPECT_EQ(KeysOf(loadedItems), "16909060");
    ASSERT_EQ(LinkedList::Count(&loadedNodes), 1);
    EXPECT_STREQ(static_cast<NamedNode*>(loadedNodes.Next)->Name, "n");
    // Catches a load that leaves bytes over, which the status alone would not show.
    EXPECT_EQ(stream.GetPos(), stream.GetSize());
}

TEST(StreamStatus, AReadPastTheEndGivesZerosAndStopsEverythingUntilReset)
{
    MemoryStream stream(Bytes({1, 2, 3}));
    // A non-zero filler, so that an untouched or half-filled buffer differs from the zeros a
    // failed read must give. The three bytes that are there must not appear either.
    uint32_t value = 0xAAAAAAAA;
    EXPECT_FALSE(stream.Read(&value, 4));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(stream.Status, StreamReadError);
    int32_t info = stream.ErrorInfo;

    uint8_t byte = 0xAA;
    EXPECT_FALSE(stream.Read(&byte, 1));
    EXPECT_EQ(byte, 0);
    EXPECT_FALSE(stream.Write("x", 1));
    EXPECT_FALSE(stream.WriteStr("x"));
    // Seeking back is refused as well; only Reset ends the error.
    EXPECT_FALSE(stream.Seek(0));
    EXPECT_EQ(stream.GetPos(), 0);
    EXPECT_EQ(stream.GetSize(), -1);
    EXPECT_EQ(stream.Status, StreamReadError);
    EXPECT_EQ(stream.ErrorInfo, info); // the first failure's detail

    stream.Reset();
    EXPECT_EQ(stream.ErrorInfo, 0);
    EXPECT_TRUE(stream.Seek(0));
    EXPECT_TRUE(stream.Read(&byte, 1));
    EXPECT_EQ(byte, 1);
}

TEST(StreamCopy, CopyFromWholeSourceOrACount)
{
    std::string data;
    // i * 7 repeats every 256 bytes and i / 256 adds one per block, so data taken from one
    // 61440-byte chunk too far differs by 240 in every byte.
    for (int i = 0; i < 130000; i++)
        data += (char)(i * 7 + i / 256);
    MemoryStream source(data);
    // A position other than 0 shows that a count of 0 ignores where the source stands.
    source.Seek(500);
    MemoryStream target(Bytes({'>'}));
    target.Seek(1);
    EXPECT_EQ(target.CopyFrom(source, 0), 130000u); // 0: all of it, from its start
    EXPECT_TRUE(target.Data == ">" + data);

    // With a count other than 0 the copy starts at the current position, here 100.
    source.Seek(100);
    MemoryStream part;
    EXPECT_EQ(part.CopyFrom(source, 70000), 70000u);
    EXPECT_TRUE(part.Data == data.substr(100, 70000));

    // A destination that fails ends the copy too.
    source.Seek(0);
    MemoryStream full;
    full.SizeLimit = 70000;
    // The first chunk of 61440 fits under 70000. The second would end at 122880 and is refused
    // whole.
    EXPECT_EQ(full.CopyFrom(source, 130000), 61440u);
    EXPECT_EQ(source.GetPos(), 2 * 61440) << "read once more, then stopped";

    // A chunk that cannot be read (a removed disk, a short source) is not written as zeros:
    // the copy ends before it and says how far it came.
    struct Short {
        int32_t from;
        uint32_t count;
        uint32_t copied; // whole chunks of 61440 bytes before the one that fails
    } shorts[] = {{129990, 20, 0}, {0, 130001, 122880}, {70000, 61441, 0}};
    // In the second row two chunks go over, then the third asks for 7121 bytes where 7120 remain
    // and is dropped whole. In the third row 60000 bytes remain, less than the first chunk.
    for (const Short& c : shorts) {
        SCOPED_TRACE(c.count);
        // The row before left the source in error, and Seek fails until Reset.
        source.Reset();
        source.Seek(c.from);
        MemoryStream cut;
        EXPECT_EQ(cut.CopyFrom(source, c.count), c.copied);
        EXPECT_EQ(source.Status, StreamReadError);
        EXPECT_TRUE(cut.Data == data.substr((size_t)c.from, c.copied)) << "no zeros written";
    }

    // A source in error has no size: "all of it" is nothing, not 4 GB of zeros.
    MemoryStream nothing;
    // Relies on the source still being in error from the last row above; a Reset in between would
    // make this copy everything.
    EXPECT_EQ(nothing.CopyFrom(source, 0), 0u);
    EXPECT_TRUE(nothing.Data.empty());
}

TEST(StreamCopy, CopyStreamStopsAtTheFirstFailure)
{
    std::string data(200000, 'd');
    MemoryStream source(data);
    MemoryStream target;
    EXPECT_TRUE(CopyStream(target, source, 150000));
    EXPECT_TRUE(target.Data == data.substr(0, 150000));

    source.Seek(0);
    MemoryStream full;
    full.SizeLimit = 70000; // the second chunk of 65520 fails
    EXPECT_FALSE(CopyStream(full, source, 200000));
    EXPECT_EQ(full.Data.size(), 65520u);
    EXPECT_EQ(source.GetPos(), 131040); // read once more, then stopped

    source.Seek(199990);
    MemoryStream shortCopy;
    // Only 10 bytes remain, so the first chunk of 65520 already fails and nothing reaches the
    // destination.
    EXPECT_FALSE(CopyStream(shortCopy, source, 65520 + 20));
    EXPECT_TRUE(shortCopy.Data.empty());
    // A count of 0 succeeds. The source of this copy is target, because source is still in error.
    EXPECT_TRUE(CopyStream(shortCopy, target, 0));
}

TEST(StreamText, TextAndLines)
{
    MemoryStream stream;
    EXPECT_TRUE(stream.WriteText("[Setup]"));
    EXPECT_TRUE(stream.WriteText(nullptr));
    // Null text adds nothing, but a null line still adds its CR LF, which is what ends "[Setup]"
    // here.
    EXPECT_TRUE(stream.WriteLine(nullptr));
    EXPECT_TRUE(stream.WriteLine("a=1"));
    EXPECT_EQ(stream.Data, "[Setup]\r\na=1\r\n");
}

} // namespace
