// Reading back what the background window and the pages drew.

#include "window_pixels.h"

#include "ui/dib.h"
#include "ui_fixtures.h"

namespace {

// A 32-bit top-down section for a context compatible with reference; bits receives its pixels.
HBITMAP TrueColourSection(HDC reference, int width, int height, void** bits)
{
    BITMAPINFO info = TrueColourInfo(width, height);
    return CreateDIBSection(reference, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

std::vector<uint32_t> Pixels(const void* bits, int width, int height)
{
    // Pending GDI drawing must reach the section's memory before it is read here.
    GdiFlush();
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = ((const uint32_t*)bits)[i] & 0xFFFFFF;
    return pixels;
}

} // namespace

void Settle()
{
    MSG message;
    // Several rounds with pauses between them also catch messages that arrive late or are posted
    // by handling earlier ones. Even with an empty queue this takes about 50 ms.
    for (int round = 0; round < 5; round++) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
}

std::vector<uint32_t> CaptureWindow(HWND window, const RECT& rect)
{
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    void* bits = nullptr;
    HDC source = GetDC(window);
    HDC memory = CreateCompatibleDC(source);
    HBITMAP section = TrueColourSection(source, width, height, &bits);
    HGDIOBJ previous = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, source, rect.left, rect.top, SRCCOPY);
    std::vector<uint32_t> pixels = Pixels(bits, width, height);
    // A bitmap cannot be deleted properly while it is selected, so the old one goes back first.
    SelectObject(memory, previous);
    DeleteObject(section);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return pixels;
}

std::vector<uint32_t> RenderBitmap(UINT id, int width, int height, bool withPalette)
{
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP section = TrueColourSection(screen, width, height, &bits);
    HGDIOBJ previous = SelectObject(memory, section);
    HPALETTE palette = withPalette ? LoadDIBPalette(id, nullptr) : nullptr;
    // The size is passed as height, then width, the reverse of this function's own parameters.
    DrawDIB(memory, 0, 0, nullptr, palette, id, height, width);
    std::vector<uint32_t> pixels = Pixels(bits, width, height);
    SelectObject(memory, previous);
    if (palette != nullptr) {
        // Selecting the stock palette makes sure the loaded one is no longer in use by the context
        // when it is deleted.
        SelectPalette(memory, (HPALETTE)GetStockObject(DEFAULT_PALETTE), TRUE);
        DeleteObject(palette);
    }
    DeleteObject(section);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

double Difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    // A size mismatch or an empty capture counts as wholly different, so it cannot pass for a
    // match; this also keeps the division below from dividing by zero.
    if (a.size() != b.size() || a.empty())
        return 1.0;
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); i++)
        differing += a[i] != b[i];
    return (double)differing / a.size();
}
