// norpack end to end, as scripts run it: archives built from a manifest, then listed,
// verified and extracted byte for byte, in one volume and across several; damaged and
// hostile archives refused with a message and without a crash.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "norpack_testing.h"
#include "objects/file_stream.h"
#include "objects/resource_file.h"
#include "pe_image.h"
#include "testbed.h"

namespace fs = std::filesystem;

namespace {

// A product's sources under src/ and a manifest naming them: text that compresses, random
// bytes that do not (so they span volumes stored as they are), an empty file, a file kept
// uncompressed on purpose, a versioned library, every destination and subfolders.
class NorpackTest : public testing::Test {
protected:
    // Must stay above dir_, which is initialized from its path. Each test gets its own folder, so
    // tests do not see each other's sets.
    ScratchDir scratch_;
    std::string dir_ = scratch_.path();
    // Keys use forward slashes and are relative to the extraction folder. The map keeps them
    // sorted, so walking it gives the list of names that is compared with the extracted files.
    std::map<std::string, Bytes> sources_; // extraction path -> bytes

    void SetUp() override
    {
        // The text is large enough to be compressed into several blocks; the damage test requires
        // exactly three of them. Changing its size or making it less regular moves the data of the
        // files after it.
        AddSource("src/readme.txt", "target/README.TXT", TextBytes(150000));
        AddSource("src/random.bin", "target/DATA/RANDOM.BIN", RandomBytes(200000, 1));
        AddSource("src/empty.dat", "windows/EMPTY.DAT", Bytes());
        AddSource("src/plain.txt", "system/PLAIN.TXT", TextBytes(5000));
        AddSource("src/nvhook.dll", "system/NVHOOK.DLL",
                  MakePeImage(false, true, 0x0004000000000003ull, 0x0001000200030004ull));
        AddSource("src/full.bin", "fullpath/C/Program Files/Norvo/FULL.BIN",
                  RandomBytes(60000, 2));
        // The order of these lines is the order of the directory: the title is entry 1 and the
        // files follow as 2 to 7. The damage test picks entries by index and expects these numbers
        // in messages, so a new file belongs at the end, and even then the expected volumes
        // change.
        WriteManifest("product.txt",
                      "# a test product\n"
                      "title \"Norvo Test Product\"\n"
                      "target   README.TXT           src/readme.txt\n"
                      "target   DATA\\RANDOM.BIN      src/random.bin  attributes=RA\n"
                      "windows  EMPTY.DAT            src/empty.dat\n"
                      "system   PLAIN.TXT            src/plain.txt   stored\n"
                      "system   NVHOOK.DLL           src/nvhook.dll\n"
                      "fullpath \"C:\\Program Files\\Norvo\\FULL.BIN\" src/full.bin attributes=H\n");
    }

    void AddSource(const std::string& path, const std::string& extracted, const Bytes& bytes)
    {
        // The folder in the path is part of the name, so WriteBytes has to create it.
        WriteBytes(dir_ + path, bytes);
        // A fixed time stamp, an even number of seconds: the archive keeps 2-second steps.
        struct tm local = {};
        local.tm_year = 99;
        local.tm_mon = 11;
        local.tm_mday = 31;
        local.tm_hour = 23;
        local.tm_min = 58;
        local.tm_sec = 40;
        // A negative value lets mktime work out whether daylight saving time applies. The fields
        // are local time, and the test of list expects the same local time back, so it does not
        // depend on the machine's time zone.
        local.tm_isdst = -1;
        time_t when = mktime(&local);
        // The one value serves as access and as modification time. Every source gets the same
        // stamp, which lets a test compare all extracted files with a single original.
        struct utimbuf times = {when, when};
        utime((dir_ + path).c_str(), &times);
        sources_[extracted] = bytes;
    }

    void WriteManifest(const std::string& name, const std::string& text)
    {
        WriteBytes(dir_ + name, Bytes(text.begin(), text.end()));
    }

    ToolRun Run(const std::vector<std::string>& arguments) { return RunNorpack(arguments, dir_); }

    // A failed assertion here ends only this helper, not the test that called it; the test is
    // still marked as failed.
    void Build(const std::vector<std::string>& options, const std::string& out = "out")
    {
        // Options come after the fixed arguments, and every build starts from product.txt, so a
        // test that wants other contents rewrites that manifest first.
        std::vector<std::string> arguments = {"build", "product.txt", "-o", out};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ToolRun run = Run(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    }

    std::vector<std::string> Volumes(const std::string& out = "out")
    {
        // The names come back relative to the folder and sorted, which the comparisons with
        // literal lists need.
        return FilesUnder(dir_ + out);
    }
};

// The list line of a file: its fields split at blanks.
std::vector<std::string> ListFields(const std::string& listing, const std::string& name)
{
    // The name must be followed by a blank and preceded by a blank, the start of the text or a
    // line end. Without that, asking for "TXT" or for part of a longer name would find the wrong
    // line.
    size_t at = listing.find(" " + name + " ");
    if (at == std::string::npos && listing.compare(0, name.size() + 1, name + " ") == 0)
        at = 0;
    else if (at == std::string::npos && (at = listing.find("\n" + name + " ")) != std::string::npos)
        at++;
    // An empty vector means the name is not listed; callers check the size before they index where
    // a missing line is to be reported as such.
    if (at == std::string::npos)
        return {};
    // Goes back from just before the match to the line end that precedes it. With a name at the
    // start of a line, say at 4 after a line end at 3, the search from 3 finds it and the line
    // starts at 4. Position 0 is handled apart, since at - 1 would wrap around.
    size_t start = at == 0 ? 0 : listing.rfind('\n', at - 1) + 1;
    // If no line end follows, find returns npos, and npos less the start is still longer than the
    // rest, so substr takes the last line whole.
    std::string line = listing.substr(start, listing.find('\n', at) - start);
    std::vector<std::string> fields;
    // Splitting at blanks would break a name that contains some into several fields and shift the
    // columns after it, so this is for names without blanks.
    std::istringstream split(line);
    for (std::string field; split >> field;)
        fields.push_back(field);
    return fields;
}

TEST_F(NorpackTest, RoundTripsInOneVolumeAndAcrossVolumes)
{
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::vector<std::string> volumes;
        const char* randomVolumes; // where RANDOM.BIN lies, as list shows it
    } cases[] = {
        {"one volume", {}, {"SETUP.I01"}, "1"},
        {"one volume, fast level", {"--level", "fast"}, {"SETUP.I01"}, "1"},
        {"a volume size it all fits in", {"--volume-size", "1.44M"}, {"SETUP.I01"}, "1"},
        // 200000 incompressible bytes in volumes of 80000: across three volumes.
        {"volumes of 80000 bytes",
         {"--volume-size", "80000"},
         {"SETUP.I01", "SETUP.I02", "SETUP.I03", "SETUP.IRF"},
         "1-3"},
    };
    // The same sources go through each kind of set, so all cases share the checks below and differ
    // only in the volume names and in where the random file lies.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Volumes and extracted files of the previous case would otherwise be counted with those
        // of this one.
        fs::remove_all(dir_ + "out");
        fs::remove_all(dir_ + "extracted");
        Build(c.options);
        EXPECT_EQ(Volumes(), c.volumes);
        for (const std::string& volume : Volumes()) {
            Bytes bytes = ReadBytes(dir_ + "out/" + volume);
            if (c.options.size() == 2 && c.options[0] == "--volume-size") {
                // The limit is on the whole volume, header and trailer included. The last case
                // must stay within 80000 bytes, and the 1.44M option within 1457664.
                EXPECT_LE(bytes.size(), c.options[1] == "80000" ? 80000u : 1457664u);
            }
            // MultiVolume, LastVolume (the directory's volume: the first), number, count.
            unsigned number = volume == "SETUP.IRF" ? (unsigned)c.volumes.size()
                                                    : (unsigned)std::stoi(volume.substr(7));
            // Bytes 0 to 3 are the mark, 4 and 5 the version and 6 the kind, which puts these four
            // fields at 7 to 10. They must agree in all volumes of a set, since verify uses the
            // number and the count to notice a volume that does not belong.
            EXPECT_EQ(bytes[7], c.volumes.size() > 1 ? 1 : 0) << volume;
            EXPECT_EQ(bytes[8], number == 1 ? 1 : 0) << volume;
            EXPECT_EQ(bytes[9], number) << volume;
            EXPECT_EQ(bytes[10], c.volumes.size()) << volume;
        }

        ToolRun list = Run({"list", "out"});
        ASSERT_EQ(list.ExitCode, 0) << list.Errors;
        EXPECT_NE(list.Output.find("Title: Norvo Test Product"), std::string::npos);
        std::vector<std::string> random = ListFields(list.Output, "DATA\\RANDOM.BIN");
        // Dest Name Size Stored Ratio Version Date Time Attr Vol
        ASSERT_EQ(random.size(), 10u) << list.Output;
        EXPECT_EQ(random[2], "200000");
        // The 200000 bytes and the 23-byte file header that stands before each file's data. The
        // header counts as stored size but not as the file's size.
        EXPECT_EQ(random[3], "200023"); // stored as it is: compressing does not pay
        EXPECT_EQ(random[4], "100%");
        EXPECT_EQ(random[5], "-");
        EXPECT_EQ(random[8], "RA");
        EXPECT_EQ(random[9], c.randomVolumes);
        std::vector<std::string> dll = ListFields(list.Output, "NVHOOK.DLL");
        ASSERT_EQ(dll.size(), 10u) << list.Output;
        EXPECT_EQ(dll[0], "system");
        EXPECT_EQ(dll[5], "4.0.0.3");
        // Comes from the fixed stamp given to the sources. The archive holds it in 2-second steps,
        // so an odd second could not come back unchanged.
        EXPECT_EQ(dll[6] + " " + dll[7], "1999-12-31 23:58:40");
        EXPECT_EQ(dll[8], "A");
        EXPECT_EQ(ListFields(list.Output, "EMPTY.DAT")[2], "0");
        // The title has an entry in the directory but is not a file, so six and not seven.
        EXPECT_NE(list.Output.find("6 files"), std::string::npos);

        // Naming the first volume works like naming the folder: the tool finds the others beside
        // it.
        ToolRun verify = Run({"verify", "out/SETUP.I01"});
        EXPECT_EQ(verify.ExitCode, 0) << verify.Errors;
        EXPECT_NE(verify.Output.find("sound"), std::string::npos);

        ToolRun extract = Run({"extract", "out/SETUP.I01", "extracted"});
        ASSERT_EQ(extract.ExitCode, 0) << extract.Errors;
        std::vector<std::string> expected;
        for (const auto& source : sources_)
            expected.push_back(source.first);
        // Equality of the whole lists also catches a file too many, such as one written for the
        // title.
        EXPECT_EQ(FilesUnder(dir_ + "extracted"), expected);
        for (const auto& source : sources_) {
            SCOPED_TRACE(source.first);
            std::string path = dir_ + "extracted/" + source.first;
            // Compared inside EXPECT_TRUE so that a difference does not print hundreds of
            // thousands of bytes.
            EXPECT_TRUE(ReadBytes(path) == source.second);
            struct stat extracted, original;
            ASSERT_EQ(stat(path.c_str(), &extracted), 0);
            // One source stands for all because AddSource gives them the same time.
            ASSERT_EQ(stat((dir_ + "src/readme.txt").c_str(), &original), 0);
            EXPECT_EQ(extracted.st_mtime, original.st_mtime);
        }
        struct stat readOnly;
        ASSERT_EQ(stat((dir_ + "extracted/target/DATA/RANDOM.BIN").c_str(), &readOnly), 0);
        // The R in attributes=RA has to take the write permission from owner, group and others
        // alike, which is the mask 0222.
        EXPECT_EQ(readOnly.st_mode & 0222, 0u);
        // Extracting again over the read-only file works.
        EXPECT_EQ(Run({"extract", "out", "extracted"}).ExitCode, 0);
    }
}

TEST_F(NorpackTest, TheSameInputsGiveTheSameBytes)
{
    Build({"--volume-size", "80000"}, "first");
    // From another folder, through a path with another spelling.
    fs::create_directories(dir_ + "elsewhere");
    // The sources in the manifest are relative to the manifest and not to the working folder;
    // otherwise src/ would not be found from elsewhere. Neither the spelling of a path nor the
    // folder norpack runs in may reach the bytes.
    ToolRun run = RunNorpack({"build", "../product.txt", "-o", "../second/", "--volume-size",
                              "80000"}, dir_ + "elsewhere");
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    // An assertion, because the loop reads each name of the first set from the second as well.
    ASSERT_EQ(Volumes("first"), Volumes("second"));
    for (const std::string& volume : Volumes("first"))
        EXPECT_TRUE(ReadBytes(dir_ + "first/" + volume) == ReadBytes(dir_ + "second/" + volume))
            << volume;
}

TEST_F(NorpackTest, BuildMistakesAreClearAndLeaveNoVolumes)
{
    // One character more than the 255 that a length byte can hold.
    std::string longName(256, 'N');
    Bytes damagedPe = MakePeImage(true, true, 1, 1);
    // Thirty bytes off the end leave an image whose start still looks like a library, so it is
    // refused as damaged and not packed as a plain file.
    damagedPe.resize(damagedPe.size() - 30);
    WriteBytes(dir_ + "src/damaged.dll", damagedPe);
    // A message names the manifest line or the source at fault. Names that differ only in case
    // count as duplicates, since they would be one file on Windows. The last case needs at least
    // 200 volumes for 200000 bytes at 1000 each, above the 99 that two digits can number.
    struct Case {
        std::string manifest;
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {"target A.TXT src/missing.txt\n", {}, "line 1: source src/missing.txt: file not found"},
        {"target A.TXT src/readme.txt\nsystem A.TXT src/plain.txt\n", {},
         "line 2: duplicate destination name \"A.TXT\""},
        {"target a.txt src/readme.txt\ntarget A.TXT src/plain.txt\n", {},
         "line 2: duplicate destination name \"A.TXT\""},
        {"target " + longName + " src/readme.txt\n", {}, "too long for its length byte"},
        {"title x\ntarget A.TXT src/readme.txt\n", {"--volume-size", "40"},
         "is too small for the directory"},
        {"target D.DLL src/damaged.dll\n", {}, "src/damaged.dll is a damaged PE file"},
        {"target A.TXT src/random.bin\n", {"--volume-size", "1000"},
         "the files need more than 99 volumes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        WriteManifest("bad.txt", c.manifest);
        std::vector<std::string> arguments = {"build", "bad.txt", "-o", "bad"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ToolRun run = Run(arguments);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Errors.find(c.message), std::string::npos) << run.Errors;
        // Some of these faults show only after the manifest has been read without error, and even
        // then no volume or scratch file may remain.
        EXPECT_TRUE(FilesUnder(dir_ + "bad").empty());
    }
    // Mistakes in the command itself give 2: no manifest, a size that is no number, an unknown
    // command, no archive. Inputs that cannot be packed give 1, as above.
    EXPECT_EQ(Run({"build"}).ExitCode, 2);
    EXPECT_EQ(Run({"build", "product.txt", "--volume-size", "huge"}).ExitCode, 2);
    EXPECT_EQ(Run({"pack"}).ExitCode, 2);
    EXPECT_EQ(Run({"list"}).ExitCode, 2);
}

// One damage at a time to a sound four-volume set. verify names it; extract refuses the
// archive with the same message before it writes anything, so that no file comes out of an
// archive that verify refuses; list does not crash on it.
TEST_F(NorpackTest, VerifyAndExtractRefuseEveryDamageAlike)
{
    // Made with the same options in each run, so the offsets and volume numbers that the messages
    // below quote stay fixed.
    Build({"--volume-size", "80000"}, "good");
    // The same files in volumes of another size, also four: a set a volume may stray from.
    Build({"--volume-size", "75000"}, "other");
    std::map<std::string, Bytes> good;
    for (const std::string& volume : Volumes("good"))
        good[volume] = ReadBytes(dir_ + "good/" + volume);
    // The second volume of the other set can only slip past the header checks if its number and
    // count fit, so both sets must have the same volumes.
    ASSERT_EQ(Volumes("other"), Volumes("good"));
    Bytes otherSecond = ReadBytes(dir_ + "other/SETUP.I02");
    // Members such as Offset, Flags and Disk are positions in the bytes of the first volume, ready
    // for patching, while those ending in Value hold the number read there. Mixing the two up
    // would patch some unrelated byte.
    std::vector<EntryFields> entries = DirectoryFields(good["SETUP.I01"]);
    ASSERT_EQ(entries.size(), 7u); // the title and six files
    const EntryFields& readme = entries[1];  // compressed, in volume 1
    const EntryFields& random = entries[2];  // stored, volumes 1 to 3
    const EntryFields& empty = entries[3];   // windows EMPTY.DAT, 23 bytes
    const EntryFields& plain = entries[4];   // system PLAIN.TXT, stored, 5023 bytes
    const EntryFields& full = entries[6];    // stored, the last, volumes 3 and 4
    // These assertions pin down how the files are laid out. A case such as the cleared
    // continuation flag means something only if the random file really spans volumes, so a change
    // in the compressor or the sources stops the test here and not with a puzzling message later.
    ASSERT_NE(good["SETUP.I01"][readme.HasBlocks], 0);
    ASSERT_EQ(good["SETUP.I01"][random.Flags] & 1, 1);
    ASSERT_EQ(good["SETUP.I01"][plain.HasBlocks], 0);
    // The out-of-order case sets the library's offset to that of PLAIN.TXT, which is a clash only
    // if both lie in the same volume.
    ASSERT_EQ(good["SETUP.I01"][plain.Disk], good["SETUP.I01"][entries[5].Disk]);
    ASSERT_EQ(good["SETUP.I01"][full.Disk], 3);
    ASSERT_EQ(good["SETUP.I01"][full.Flags] & 1, 1);
    // The blocks begin after the 23-byte file header.
    size_t firstBlock = readme.OffsetValue + 23;
    // Puts a new name over the old one in place, so it must have the same length, or the rest of
    // the directory would shift. The destination is kept in the two bits 0x18 of the flags, where
    // 0x08 is windows and 0x10 system; the other bits are left alone. EMPTY.DAT serves because it
    // is as long as PLAIN.TXT.
    auto rename = [&](auto& v, const EntryFields& e, const char* name, uint8_t destination) {
        Bytes& b = v["SETUP.I01"];
        ASSERT_EQ(b[e.NameLength], strlen(name));
        std::copy(name, name + strlen(name), b.begin() + (long)e.Name);
        b[e.Flags] = (uint8_t)((b[e.Flags] & ~0x18) | destination);
    };

    // Takes the whole set and not one volume, so a damage can remove a volume, swap it or patch
    // several places.
    typedef std::function<void(std::map<std::string, Bytes>&)> Damage;
    // Where a damage would also upset an outer check, the case repairs that check, so the message
    // expected is that of the inner one. Flag bit 1 marks data that continue in the next volume
    // and bit 2 compressed data.
    struct Case {
        const char* what;
        Damage damage;
        const char* message;
    } cases[] = {
        {"a volume is missing", [](auto& v) { v.erase("SETUP.I03"); },
         "SETUP.I03: cannot open volume 3 (file not found, error 2)"},
        {"a volume one byte longer", [](auto& v) { v["SETUP.I02"].push_back(0); },
         "SETUP.I02: has no \"EndR\" trailer"},
        {"a trailer size one too large",
         [](auto& v) { Bytes& b = v["SETUP.IRF"]; Put32(b, b.size() - 4, (uint32_t)b.size() + 1); },
         "SETUP.IRF: has a trailer that gives its size as"},
        {"no Gnom header", [](auto& v) { v["SETUP.I02"][0] = 'g'; },
         "SETUP.I02: is not an archive volume"},
        {"another format version", [](auto& v) { v["SETUP.I01"][4] = 1; },
         "SETUP.I01: has format version 0x0201"},
        {"a volume of another number", [](auto& v) { v["SETUP.I02"][9] = 3; },
         "SETUP.I02: says it is volume 3, not 2"},
        {"a volume of another set", [](auto& v) { v["SETUP.I03"][10] = 5; },
         "SETUP.I03: belongs to another set"},
        {"the first volume without the directory flag", [](auto& v) { v["SETUP.I01"][8] = 0; },
         "SETUP.I01: holds no directory"},
        {"IndexPos past the trailer",
         [](auto& v) { Put32(v["SETUP.I02"], 19, (uint32_t)v["SETUP.I02"].size()); },
         "SETUP.I02: has IndexPos"},
        {"a directory cut short",
         [](auto& v) { Bytes& b = v["SETUP.I01"]; b.erase(b.end() - 9); Put32(b, 15, Get32(b, 15) - 1);
                       // The erased byte is the last before the 8-byte trailer, the mark and the
                       // size. The size is brought in line with the shorter volume, or the trailer
                       // would be refused before the directory is read.
                       Put32(b, b.size() - 4, (uint32_t)b.size()); },
         "the directory at"},
        {"an entry beginning in the trailer",
         [&](auto& v) { Put32(v["SETUP.I01"], readme.Offset, 79990); },
         "entry 2 (target README.TXT): its data begin at 79990, outside the data area"},
        {"an entry in volume 9", [&](auto& v) { v["SETUP.I01"][readme.Disk] = 9; },
         "entry 2 (target README.TXT): its data cannot be reached: volume 9"},
        {"a spanning entry without its continuation flag",
         [&](auto& v) { v["SETUP.I01"][random.Flags] &= 0xFE; },
         "run past the data area of volume 1"},
        {"a spanning entry that runs past the last volume",
         [&](auto& v) { Put32(v["SETUP.I01"], full.Size, full.SizeValue + 100000); },
         "bytes of its data lie past the last volume"},
        {"entries out of order",
         [&](auto& v) { Put32(v["SETUP.I01"], entries[5].Offset, plain.OffsetValue); },
         "lie before the end of the previous entry's data"},
        // The data follow each other: every byte of a volume's data area is an entry's.
        {"a stored file's Size shortened",
         [&](auto& v) { Put32(v["SETUP.I01"], plain.Size, plain.SizeValue - 255); },
         "entry 6 (system NVHOOK.DLL): its data begin at volume 3, offset"},
        {"the last file's Size shortened",
         [&](auto& v) { Put32(v["SETUP.I01"], full.Size, full.SizeValue - 100); },
         "SETUP.IRF: bytes"},
        {"an entry that skips bytes of its volume",
         [&](auto& v) { Put32(v["SETUP.I01"], readme.Offset, readme.OffsetValue + 1); },
         "the bytes between belong to no entry"},
        {"SETUP.I02 of a set of another volume size",
         [&](auto& v) { v["SETUP.I02"] = otherSecond; },
         "entry 3 (target DATA\\RANDOM.BIN): its data continue in volume 4 from offset"},
        {"block sizes that do not add up",
         [&](auto& v) { Put32(v["SETUP.I01"], readme.FirstBlockSize,
                              Get32(v["SETUP.I01"], readme.FirstBlockSize) - 1); },
         "its blocks hold"},
        {"a block of size 0", [&](auto& v) { Put32(v["SETUP.I01"], readme.FirstBlockSize, 0); },
         "block 1 has size 0"},
        {"a block that does not decode",
         [&](auto& v) { for (int i = 1; i < 5; i++) v["SETUP.I01"][firstBlock + i] = 0; },
         "block 1 of 3 is damaged and does not decode"},
        {"a wrong OriginalSize",
         [&](auto& v) { Put32(v["SETUP.I01"], readme.OriginalSize, 150001); },
         "its blocks decode to 150000 bytes, but its OriginalSize is 150001"},
        {"compressed flags without blocks",
         [&](auto& v) { v["SETUP.I01"][plain.Flags] |= 2; },
         "its flags say it is compressed, but it has no block list"},
        // File headers no builder writes, which the setup could not place as stored.
        {"a file header with the directory attribute",
         [&](auto& v) { v["SETUP.I01"][readme.OffsetValue + 4] |= 0x10; },
         "entry 2 (target README.TXT): its file header has attributes 0x0030"},
        {"a file header with the volume label attribute",
         [&](auto& v) { v["SETUP.I01"][readme.OffsetValue + 4] = 0x08; },
         "entry 2 (target README.TXT): its file header has attributes 0x0008"},
        {"a file header dated February 30",
         [&](auto& v) { v["SETUP.I01"][readme.OffsetValue + 2] = 0x5E;
                        // The date is stored low byte first, as year less 1980 in the upper seven
                        // bits, month in four and day in five. 0x265E is year 19, month 2, day 30:
                        // February 30, 1999.
                        v["SETUP.I01"][readme.OffsetValue + 3] = 0x26; },
         "its file header has the time stamp 0x265E"},
        {"a file header dated in month 13",
         [&](auto& v) { v["SETUP.I01"][readme.OffsetValue + 2] = 0xA1;
                        // 0x27A1 is year 19, month 13, day 1. Four bits can hold months up to 15,
                        // so the range has to be checked.
                        v["SETUP.I01"][readme.OffsetValue + 3] = 0x27; },
         "its file header has the time stamp 0x27A1"},
        {"a Size smaller than the file header",
         [&](auto& v) { Put32(v["SETUP.I01"], empty.Size, 5); },
         "is too small for the 23-byte file header"},
        {"a name that climbs out", [&](auto& v) { v["SETUP.I01"][readme.Name] = '.'; v["SETUP.I01"][readme.Name + 1] = '.';
                                                  // README.TXT becomes "..\DME.TXT", of the same
                                                  // length, so the directory stays readable and only
                                                  // the name is at fault.
                                                  v["SETUP.I01"][readme.Name + 2] = '\\'; },
         "the name has a \".\" or \"..\" component"},
        // One file for Windows, or one name for the engine: the setup installs the first.
        {"two names in one folder that differ in case",
         [&](auto& v) { rename(v, empty, "plain.txt", 0x10); },
         "entry 5 (system PLAIN.TXT): the same destination as entry 4 (system plain.txt)"},
        {"one name in two folders",
         [&](auto& v) { rename(v, empty, "PLAIN.TXT", 0x08); },
         "entry 5 (system PLAIN.TXT): the same destination as entry 4 (windows PLAIN.TXT)"},
    };
    // The message "block 1 of 3" depends on this number.
    ASSERT_EQ(readme.BlockCountValue, 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_ + "bad");
        // A new copy for each case keeps the damages from adding up.
        std::map<std::string, Bytes> volumes = good;
        c.damage(volumes);
        for (const auto& volume : volumes)
            WriteBytes(dir_ + "bad/" + volume.first, volume.second);
        ToolRun verify = Run({"verify", "bad"});
        EXPECT_EQ(verify.ExitCode, 1);
        EXPECT_NE(verify.Errors.find(c.message), std::string::npos) << verify.Errors;
        // The first line end is also the last character, so there is exactly one line: the tool
        // stops at the first fault and does not report what follows from it.
        EXPECT_EQ(verify.Errors.find('\n'), verify.Errors.size() - 1) << "one message";
        ToolRun extract = Run({"extract", "bad", "bad-extracted"});
        EXPECT_EQ(extract.ExitCode, 1);
        EXPECT_EQ(extract.Errors, verify.Errors);
        // Not even the folder may exist, which shows that the whole archive is checked before
        // extracting begins.
        EXPECT_FALSE(fs::exists(dir_ + "bad-extracted"));
        ToolRun list = Run({"list", "bad"});
        // Listing needs only part of what verify checks, so it may succeed or refuse. Any other
        // code fails.
        EXPECT_TRUE(list.ExitCode == 0 || list.ExitCode == 1) << list.Errors;
    }
}

// Names patched into a sound archive: extract refuses the archive before it writes
// anything, so nothing lands inside the folder or beside it, nor opens a device.
TEST_F(NorpackTest, ExtractRefusesNamesThatLeaveItsFolder)
{
    // Replaces the manifest from SetUp. The twelve letters only hold the place for names of that
    // length, and the second file gives one case a file to collide with.
    WriteManifest("product.txt", "target XXXXXXXXXXXX src/plain.txt\n"
                                 "target SAFE.TXT src/readme.txt\n");
    Build({}, "good");
    Bytes good = ReadBytes(dir_ + "good/SETUP.I01");
    std::vector<EntryFields> entries = DirectoryFields(good);
    // Without a title line there is no title entry, so the first file is entry 1.
    ASSERT_EQ(entries.size(), 2u);
    struct Case {
        const char* name;        // 12 characters, replacing XXXXXXXXXXXX
        // The destination bits of the flags: 0x18 goes with the full paths, 8 and 0x10 with
        // windows and system. The same kind of name is tried under different destinations because
        // each has its own rules for what a name may be.
        uint16_t destination;
    } cases[] = {
        {"..\\..\\EVIL.T", 0}, {"../../EVIL.T", 0}, {"/tmp/EVIL.TX", 0},
        {"\\EVIL.TXT...", 0},  {"C:\\EVIL.TXT.", 0x18}, {"A\\..\\..\\EVIL", 8},
        {"C:EVIL.TXTXX", 0x10}, {"C:\\..\\EVIL.T", 0x18}, {"EVIL.TXT    ", 0},
        // A device, and a folder where the next entry is a file: neither is written.
        {"CON\\EVIL.TXT", 0}, {"DATA\\COM3.LO", 8}, {"SAFE.TXT\\EVI", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ + "hostile");
        fs::remove_all(dir_ + "into");
        Bytes bytes = good;
        ASSERT_EQ(strlen(c.name), 12u);
        std::copy(c.name, c.name + 12, bytes.begin() + (long)entries[0].Name);
        // Clears both destination bits first, so that the new value does not mix with the old one.
        bytes[entries[0].Flags] = (uint8_t)(bytes[entries[0].Flags] & ~0x18) | (uint8_t)c.destination;
        WriteBytes(dir_ + "hostile/SETUP.I01", bytes);
        // The target lies two folders below into, so a name that climbs by two still lands where
        // the check of into finds it.
        fs::create_directories(dir_ + "into/a/b");
        ToolRun run = Run({"extract", "hostile", "into/a/b"});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Errors.find("entry 1"), std::string::npos) << run.Errors;
        EXPECT_TRUE(FilesUnder(dir_ + "into").empty());
        // An absolute name would land outside the scratch folder, where looking through into
        // cannot notice it.
        EXPECT_FALSE(fs::exists("/tmp/EVIL.TX"));
        ToolRun verify = Run({"verify", "hostile"});
        EXPECT_EQ(verify.ExitCode, 1);
        // Both commands have to refuse for the same reason, so that verify tells beforehand what
        // extract will do.
        EXPECT_EQ(verify.Errors, run.Errors);
    }
}

// A build into a folder that holds an earlier set: volumes of the earlier set that the new
// one does not replace go; what norpack did not make stays; a build that fails leaves the
// earlier set as it was.
TEST_F(NorpackTest, BuildReplacesAnEarlierSetAndNothingElse)
{
    Build({"--volume-size", "80000"});
    ASSERT_EQ(Volumes().size(), 4u);
    // Kept in memory because the refused build must leave exactly these bytes.
    std::map<std::string, Bytes> earlier;
    for (const std::string& volume : Volumes())
        earlier[volume] = ReadBytes(dir_ + "out/" + volume);
    WriteBytes(dir_ + "out/SETUP.TXT", Bytes{'k'});
    WriteBytes(dir_ + "out/setup.i03", Bytes{'k'}); // not a name norpack writes
    // A folder and a link that leads nowhere, both under names a volume could have. A clean-up
    // that went by name alone would take them away with the old volumes.
    fs::create_directories(dir_ + "out/SETUP.I05");
    fs::create_symlink("nowhere", dir_ + "out/SETUP.I06");

    // A folder where the new set needs a volume: refused before anything is written.
    fs::create_directories(dir_ + "out/SETUP.I04");
    // The three files stored uncompressed take over 265000 bytes, so volumes of 60000 make at
    // least five, and the fourth is then SETUP.I04. In the set of four above that place is taken
    // by SETUP.IRF.
    ToolRun refused = Run({"build", "product.txt", "-o", "out", "--volume-size", "60000"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Errors.find("SETUP.I04: is in the way"), std::string::npos)
        << refused.Errors;
    for (const auto& volume : earlier)
        EXPECT_TRUE(ReadBytes(dir_ + "out/" + volume.first) == volume.second) << volume.first;
    fs::remove(dir_ + "out/SETUP.I04");

    ToolRun run = Run({"build", "product.txt", "-o", "out"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    // SETUP.I02, SETUP.I03 and SETUP.IRF; the first volume is replaced and not counted.
    EXPECT_NE(run.Output.find("3 volumes of an earlier, larger set removed"), std::string::npos)
        << run.Output;
    EXPECT_EQ(Volumes(), (std::vector<std::string>{"SETUP.I01", "SETUP.TXT", "setup.i03"}));
    EXPECT_TRUE(fs::is_directory(dir_ + "out/SETUP.I05"));
    // Looks at the link itself, since following it would find nothing.
    EXPECT_TRUE(fs::is_symlink(dir_ + "out/SETUP.I06"));
    EXPECT_EQ(Run({"verify", "out"}).ExitCode, 0);
}

// A folder or a link at a volume's scratch name (NAME.partial) stops the build before it
// writes anything: through a link the volume would land wherever the link points.
TEST_F(NorpackTest, BuildStopsAtAFolderOrLinkOnAScratchName)
{
    Build({"--volume-size", "80000"});
    std::map<std::string, Bytes> earlier;
    for (const std::string& volume : Volumes())
        earlier[volume] = ReadBytes(dir_ + "out/" + volume);
    // The target of the links. Its single byte shows afterwards whether anything was written
    // through one of them.
    WriteBytes(dir_ + "outside.bin", Bytes{'o'});
    struct Case {
        const char* name;
        bool link; // else a folder
    } cases[] = {
        {"SETUP.I01.partial", true}, {"SETUP.I03.partial", true}, {"SETUP.IRF.partial", true},
        {"SETUP.I02.partial", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string scratch = dir_ + "out/" + c.name;
        if (c.link)
            fs::create_symlink(dir_ + "outside.bin", scratch);
        else
            fs::create_directories(scratch);
        ToolRun run = Run({"build", "product.txt", "-o", "out", "--volume-size", "80000"});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Errors.find(std::string(c.name) + ": is in the way"), std::string::npos)
            << run.Errors;
        EXPECT_TRUE(ReadBytes(dir_ + "outside.bin") == Bytes{'o'});
        for (const auto& volume : earlier) {
            // Renaming a link from its scratch name would make the volume itself a link, so this
            // is checked besides the contents, which reading through a link would not tell apart.
            EXPECT_FALSE(fs::is_symlink(dir_ + "out/" + volume.first)) << volume.first;
            EXPECT_TRUE(ReadBytes(dir_ + "out/" + volume.first) == volume.second)
                << volume.first;
        }
        // Removes the link and not the file it points to, and also the empty folder of the last
        // case.
        fs::remove(scratch);
    }
    // A scratch file an earlier build left behind is no obstacle.
    WriteBytes(dir_ + "out/SETUP.I02.partial", Bytes{'k'});
    ToolRun run = Run({"build", "product.txt", "-o", "out", "--volume-size", "80000"});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    // The old scratch file is replaced by the new volume's and then goes with the rename to the
    // final name.
    EXPECT_FALSE(fs::exists(dir_ + "out/SETUP.I02.partial"));
    EXPECT_EQ(Run({"verify", "out"}).ExitCode, 0);
}

// Volumes copied from a floppy to a case-sensitive file system often arrive in lower case.
TEST_F(NorpackTest, LowerCaseVolumeNamesAreFound)
{
    Build({"--volume-size", "80000"});
    // The names are collected once before the loop, so the renaming does not disturb the walk.
    for (const std::string& volume : Volumes()) {
        std::string lower = volume;
        // The conversion to unsigned char comes first because tolower is undefined for negative
        // values.
        for (char& c : lower)
            c = (char)tolower((unsigned char)c);
        fs::rename(dir_ + "out/" + volume, dir_ + "out/" + lower);
    }
    // A folder leaves the tool to find the first volume itself, while a path names it in lower
    // case; the other volumes have to be found either way.
    for (const char* archive : {"out", "out/setup.i01"}) {
        SCOPED_TRACE(archive);
        ToolRun verify = Run({"verify", archive});
        EXPECT_EQ(verify.ExitCode, 0) << verify.Errors;
        EXPECT_NE(verify.Output.find("4 volumes, 6 files"), std::string::npos) << verify.Output;
    }
    fs::remove_all(dir_ + "extracted");
    ToolRun extract = Run({"extract", "out", "extracted"});
    ASSERT_EQ(extract.ExitCode, 0) << extract.Errors;
    EXPECT_TRUE(ReadBytes(dir_ + "extracted/target/DATA/RANDOM.BIN")
                == sources_["target/DATA/RANDOM.BIN"]);
}

// A crafted title and name cannot drive the terminal: what norpack prints of them has its
// control characters escaped.
TEST_F(NorpackTest, ControlCharactersFromAnArchiveArePrintedEscaped)
{
    Build({});
    Bytes bytes = ReadBytes(dir_ + "out/SETUP.I01");
    std::vector<EntryFields> entries = DirectoryFields(bytes);
    // One byte is replaced in each name, so lengths and offsets stay as they were. 0x1B starts
    // terminal control sequences, and 0x9B is the single-byte form of such a start, which a filter
    // for values below 0x20 would let through.
    bytes[entries[0].Name + 6] = 0x1B;     // the title: "Norvo \x1Best Product"
    bytes[entries[1].Name] = 0x9B;         // "\x9BEADME.TXT", a sound name
    bytes[entries[2].Name + 5] = 0x1B;     // "DATA\\\x1BANDOM.BIN", refused
    WriteBytes(dir_ + "crafted/SETUP.I01", bytes);
    std::vector<std::vector<std::string>> commands = {
        {"list", "crafted"}, {"dump", "crafted/SETUP.I01"}, {"verify", "crafted"},
        {"extract", "crafted", "crafted-out"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        ToolRun run = Run(command);
        // Both streams are searched, as list and dump print names while verify and extract put
        // them in their messages.
        std::string all = run.Output + run.Errors;
        EXPECT_EQ(all.find('\x1B'), std::string::npos) << all;
        EXPECT_EQ(all.find('\x9B'), std::string::npos) << all;
        // The first backslash is the one in the name and the second begins the escape, so a
        // backslash in a name is printed single.
        EXPECT_NE(all.find("DATA\\\\x1BANDOM.BIN"), std::string::npos) << all;
        // The title and the first file's name are expected only here; the other two commands name
        // just the entry they refuse.
        if (command[0] == "list" || command[0] == "dump") {
            EXPECT_NE(all.find("Norvo \\x1Best Product"), std::string::npos) << all;
            EXPECT_NE(all.find("\\x9BEADME.TXT"), std::string::npos) << all;
        }
    }
}

TEST_F(NorpackTest, DumpShowsAResourceFilesIndex)
{
    std::string path = dir_ + "store.dat";
    {
        FileStream stream(path.c_str(), CreateReadWrite);
        ResourceFile file(&stream);
        ResourceEntry* entry = file.BeginPut("Tree");
        stream.Write("abcdef", 6);
        file.EndPut(entry);
        entry = file.BeginPut("Registry");
        stream.Write("xyz", 3);
        file.EndPut(entry);
        // An entry with a version and no bytes, which is why its size is listed as 0.
        file.BeginPutVersion(7);
    }
    ToolRun run = Run({"dump", "store.dat"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_NE(run.Output.find("index: 3 entries"), std::string::npos) << run.Output;
    // Key Kind Version Pos Size
    EXPECT_EQ(ListFields(run.Output, "Registry"),
              (std::vector<std::string>{"Registry", "0", "0", "29", "3"}));
    EXPECT_EQ(ListFields(run.Output, "Tree"),
              (std::vector<std::string>{"Tree", "0", "0", "23", "6"}));
    EXPECT_EQ(ListFields(run.Output, "~VERSIONDATA"),
              (std::vector<std::string>{"~VERSIONDATA", "65535", "7", "32", "0"}));

    Bytes damaged = ReadBytes(path);
    // One changed byte at the very end is enough to have the file refused.
    damaged.back()++;
    WriteBytes(path, damaged);
    run = Run({"dump", "store.dat"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Errors.find("damaged"), std::string::npos) << run.Errors;
}

TEST_F(NorpackTest, DumpShowsVolumesAndTheirDirectory)
{
    Build({"--volume-size", "80000"});
    ToolRun first = Run({"dump", "out/SETUP.I01"});
    ASSERT_EQ(first.ExitCode, 0) << first.Errors;
    // The first of four volumes carries the LastVolume flag, because the flag marks the volume
    // with the directory and not the highest number.
    EXPECT_NE(first.Output.find("archive volume 1 of 4, MultiVolume 1, LastVolume 1"),
              std::string::npos) << first.Output;
    // Six files and the title, which is an entry like the others in the directory.
    EXPECT_NE(first.Output.find("directory: 7 entries"), std::string::npos);
    EXPECT_NE(first.Output.find("Norvo Test Product"), std::string::npos);
    EXPECT_NE(first.Output.find("C:\\Program Files\\Norvo\\FULL.BIN"), std::string::npos);
    ToolRun second = Run({"dump", "out/SETUP.I02"});
    ASSERT_EQ(second.ExitCode, 0) << second.Errors;
    EXPECT_NE(second.Output.find("archive volume 2 of 4, MultiVolume 1, LastVolume 0"),
              std::string::npos) << second.Output;
    // The command is well formed and the file exists, so the failure is 1 and the message speaks
    // of the contents.
    ToolRun text = Run({"dump", "product.txt"});
    EXPECT_EQ(text.ExitCode, 1);
    EXPECT_NE(text.Errors.find("not a resource file"), std::string::npos);
}

} // namespace
