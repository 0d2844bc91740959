// Bitmap resources drawn with their own palettes.

#include "dib.h"

#include "kit.h"

// Entries of the colour table: the colours-used field, or all that the depth allows. Depths
// above 8 bits have no table unless the field names one; a table never exceeds 256 entries.
static UINT ColourCount(const BITMAPINFOHEADER* header)
{
    UINT count = header->biClrUsed;
    // With the field at 0, a depth of 4 gives 1 << 4 = 16 entries, while a depth of 24 gives none.
    if (count == 0 && header->biBitCount <= 8)
        count = 1u << header->biBitCount;
    return count > 256 ? 256 : count;
}

static HGLOBAL LoadBitmapResource(UINT id)
{
    HRSRC found = FindResourceA(KitInstance(), MAKEINTRESOURCEA(id), (LPCSTR)RT_BITMAP);
    return found != nullptr ? LoadResource(KitInstance(), found) : nullptr;
}

HPALETTE LoadDIBPalette(UINT id, RECT* rect)
{
    HGLOBAL resource = LoadBitmapResource(id);
    const BITMAPINFOHEADER* header =
        resource != nullptr ? (const BITMAPINFOHEADER*)LockResource(resource) : nullptr;
    if (header == nullptr)
        return nullptr;
    if (rect != nullptr)
        SetRect(rect, 0, 0, header->biWidth, header->biHeight);

    // Laid out like LOGPALETTE, which declares just one entry, but with room for the 256 that
    // ColourCount can return.
    struct {
        WORD version;
        WORD count;
        PALETTEENTRY entries[256];
    } palette;
    palette.version = 0x300;
    palette.count = (WORD)ColourCount(header);
    // The table follows the header, whose length is taken from biSize because longer header
    // versions exist.
    const RGBQUAD* table = (const RGBQUAD*)((const BYTE*)header + header->biSize);
    for (UINT i = 0; i < palette.count; i++) {
        // RGBQUAD stores blue first and PALETTEENTRY red first, so the fields are copied one by
        // one.
        palette.entries[i].peRed = table[i].rgbRed;
        palette.entries[i].peGreen = table[i].rgbGreen;
        palette.entries[i].peBlue = table[i].rgbBlue;
        palette.entries[i].peFlags = 0;
    }
    FreeResource(resource);
    return CreatePalette((const LOGPALETTE*)&palette);
}

HGLOBAL DrawDIB(HDC dc, int x, int y, HGLOBAL resource, HPALETTE palette, UINT id, int height,
                int width)
{
    // A caller that passes the returned handle back in skips the lookup by id.
    if (resource == nullptr)
        resource = LoadBitmapResource(id);
    if (resource == nullptr)
        return nullptr;
    const BITMAPINFOHEADER* header = (const BITMAPINFOHEADER*)LockResource(resource);
    if (header == nullptr)
        return resource;

    UINT colours = ColourCount(header);
    int previousMode = SetStretchBltMode(dc, COLORONCOLOR);
    // One negative size is enough to give both dimensions the bitmap's own values.
    if (width < 0 || height < 0) {
        width = header->biWidth;
        height = header->biHeight;
    }
    if (palette != nullptr) {
        // TRUE selects it as a background palette. It is still selected in dc on return, unlike
        // the stretch mode, which is put back.
        SelectPalette(dc, palette, TRUE);
        RealizePalette(dc);
    }
    // The pixels follow the colour table: with a 40-byte header and 16 colours they start at 40 +
    // 16 * 4 = 104.
    const BYTE* bits = (const BYTE*)header + header->biSize + colours * sizeof(RGBQUAD);
    StretchDIBits(dc, x, y, width, height, 0, 0, header->biWidth, header->biHeight, bits,
                  (const BITMAPINFO*)header, DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(dc, previousMode);
    return resource;
}
