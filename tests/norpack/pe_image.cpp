// The hand-made PE image.

#include "pe_image.h"

namespace {

// Little-endian and without a bounds check: the vector must already have its full size.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

} // namespace

std::vector<uint8_t> MakePeImage(bool wide, bool withVersion, uint64_t fileVersion,
                                 uint64_t productVersion, PeImageLayout* layout)
{
    // The wide headers end at 0x40 + 4 + 20 + 240 + 40 = 0x170, so both forms fit before the
    // resources at 0x200.
    const size_t peHeader = 0x40, rsrc = 0x200, rsrcRva = 0x1000;
    const size_t optionalSize = wide ? 240 : 224;
    // The version block follows the 16-byte data entry at 0x48. Its 92 bytes are 40 of header and
    // key plus 52 of fixed information.
    const size_t versionInfo = 0x58, versionSize = 92;
    // Without a version only the type directory remains: a 16-byte header and one 8-byte entry,
    // 0x18 in all.
    const size_t rsrcSize = withVersion ? versionInfo + versionSize : 0x18;
    // Everything starts as zero, so only fields with other values are written below, and the
    // signature's two zero bytes are already there.
    std::vector<uint8_t> b(rsrc + rsrcSize);

    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, peHeader);
    b[peHeader] = 'P';
    b[peHeader + 1] = 'E';
    size_t coff = peHeader + 4;
    Put16(b, coff, wide ? 0x8664 : 0x14C);
    Put16(b, coff + 2, 1);                 // one section
    Put16(b, coff + 16, (uint32_t)optionalSize);
    Put16(b, coff + 18, 0x2102);           // executable DLL
    size_t optional = coff + 20;
    Put16(b, optional, wide ? 0x20B : 0x10B);
    // This is the position of the directory count. The table starts 4 bytes later with 8 bytes for
    // each entry, and resources are entry 2.
    size_t directories = optional + (wide ? 108 : 92);
    Put32(b, directories, 16);
    Put32(b, directories + 4 + 2 * 8, (uint32_t)rsrcRva);
    Put32(b, directories + 4 + 2 * 8 + 4, (uint32_t)rsrcSize);
    size_t section = optional + optionalSize;
    const char name[8] = {'.', 'r', 's', 'r', 'c'};
    for (int i = 0; i < 8; i++)
        b[section + i] = (uint8_t)name[i];
    Put32(b, section + 8, (uint32_t)rsrcSize);   // VirtualSize
    Put32(b, section + 12, (uint32_t)rsrcRva);   // VirtualAddress
    Put32(b, section + 16, (uint32_t)rsrcSize);  // SizeOfRawData
    Put32(b, section + 20, (uint32_t)rsrc);      // PointerToRawData

    // Type directory: one numbered entry, RT_VERSION when the image has a version, else
    // RT_ICON (3) with nothing behind it.
    Put16(b, rsrc + 14, 1);
    Put32(b, rsrc + 16, withVersion ? 16 : 3);
    // The high bit marks a subdirectory; the rest is an offset from the start of the resource
    // section, not a file position.
    Put32(b, rsrc + 20, 0x80000000u | 0x18);
    if (withVersion) {
        Put16(b, rsrc + 0x18 + 14, 1);           // name directory: id 1
        Put32(b, rsrc + 0x18 + 16, 1);
        Put32(b, rsrc + 0x18 + 20, 0x80000000u | 0x30);
        Put16(b, rsrc + 0x30 + 14, 1);           // language directory: 0x409
        Put32(b, rsrc + 0x30 + 16, 0x409);
        Put32(b, rsrc + 0x30 + 20, 0x48);        // a data entry
        // Unlike the directory offsets, the data entry holds an address in the loaded image:
        // 0x1000 + 0x58 = 0x1058.
        Put32(b, rsrc + 0x48, (uint32_t)(rsrcRva + versionInfo));
        Put32(b, rsrc + 0x48 + 4, (uint32_t)versionSize);
        size_t info = rsrc + versionInfo;
        Put16(b, info, (uint32_t)versionSize);
        Put16(b, info + 2, 52);
        const char key[] = "VS_VERSION_INFO";
        // sizeof counts the closing zero, so 16 characters take 32 bytes from offset 6 to 38. The
        // fixed information then starts at 40, the next multiple of 4.
        for (size_t i = 0; i < sizeof key; i++)
            Put16(b, info + 6 + 2 * i, (uint8_t)key[i]);
        size_t fixed = info + 40;
        Put32(b, fixed, 0xFEEF04BD);
        Put32(b, fixed + 4, 0x10000);
        // The high half comes first: 0x00040000000003B6 is stored as 0x00040000, then 0x000003B6,
        // which reads as 4.0.0.950.
        Put32(b, fixed + 8, (uint32_t)(fileVersion >> 32));
        Put32(b, fixed + 12, (uint32_t)fileVersion);
        Put32(b, fixed + 16, (uint32_t)(productVersion >> 32));
        Put32(b, fixed + 20, (uint32_t)productVersion);
    }
    // Without a version the last two positions lie beyond the image's end and must not be used to
    // index it.
    if (layout != nullptr)
        *layout = {peHeader, optional, section, rsrc, rsrc + versionInfo,
                   rsrc + versionInfo + 40};
    return b;
}
