// "Dervan:PB": a sunken bar filled in navy up to its value, with the percentage written over
// it in the colours opposite to what lies beneath. -1 shows nothing but the button face.

#include "kitobjects.h"

#include "kit.h"

static const COLORREF kBarColour = RGB(0, 0, 128);

static int Value(HWND window)
{
    return (int)GetWindowLongPtrA(window, 0);
}

static void Polyline3(HDC dc, HPEN pen, int x0, int y0, int x1, int y1, int x2, int y2)
{
    SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    LineTo(dc, x2, y2);
}

static void EraseBar(HWND window, HDC dc)
{
    RECT r;
    GetClientRect(window, &r);
    FillRect(dc, &r, KitObjects.brushes[1]);
    if (Value(window) == -1)
        return;
    FillRect(dc, &r, KitObjects.brushes[0]);
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HPEN silver = CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
    HGDIOBJ previous = SelectObject(dc, grey);
    Polyline3(dc, grey, r.left, r.bottom - 2, r.left, r.top, r.right, r.top);
    Polyline3(dc, KitObjects.pens[2], r.left + 1, r.bottom - 2, r.left + 1, r.top + 1, r.right,
              r.top + 1);
    Polyline3(dc, KitObjects.pens[3], r.right - 1, r.top, r.right - 1, r.bottom - 1, r.left,
              r.bottom - 1);
    Polyline3(dc, silver, r.right - 2, r.top + 1, r.right - 2, r.bottom - 2, r.left, r.bottom - 2);
    SelectObject(dc, previous);
    DeleteObject(grey);
    DeleteObject(silver);
}

// The colour that turns into the opposite of the bar's navy when XORed onto it: on a palette
// display the system palette entry mirrored to navy's place, on any other display yellow.
static COLORREF TextColour(HDC dc)
{
    if ((GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0) {
        int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
        UINT navy = GetNearestPaletteIndex((HPALETTE)GetStockObject(DEFAULT_PALETTE), kBarColour);
        PALETTEENTRY entry;
        if (bits > 0 && bits <= 8 && navy != CLR_INVALID
            && GetSystemPaletteEntries(dc, (1u << bits) - 1 - navy, 1, &entry) == 1)
            return RGB(entry.peRed, entry.peGreen, entry.peBlue);
    }
    return RGB(255, 255, 0);
}

static void PaintBar(HWND window, HDC dc)
{
    int value = Value(window);
    RECT r;
    GetClientRect(window, &r);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, r.right - r.left, r.bottom - r.top);
    HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
    // Black, so that only the text's own pixels change the screen when XORed onto it.
    FillRect(memory, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));

    InflateRect(&r, -2, -2);
    int filled = (int)(((r.right - r.left) * value * 0.01) + 0.5);
    RECT bar = {r.left, r.top, r.left + filled, r.bottom};
    HBRUSH navy = CreateSolidBrush(kBarColour);
    FillRect(dc, &bar, navy);
    DeleteObject(navy);
    RECT rest = {r.left + filled, r.top, r.right, r.bottom};
    FillRect(dc, &rest, KitObjects.brushes[0]);

    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, TextColour(dc));
    HGDIOBJ previousFont = SelectObject(memory, KitObjects.normalFont);
    char text[16];
    int length = wsprintfA(text, "%d%%", value);
    SIZE size;
    GetTextExtentPoint32A(memory, text, length, &size);
    RECT textRect;
    textRect.left = ((r.right - r.left) - size.cx) / 2;
    textRect.right = textRect.left + size.cx;
    textRect.top = r.top;
    textRect.bottom = r.bottom;
    DrawTextA(memory, text, length, &textRect, DT_SINGLELINE | DT_VCENTER);
    BitBlt(dc, textRect.left, textRect.top, size.cx, textRect.bottom - textRect.top, memory,
           textRect.left, textRect.top, SRCINVERT);

    SelectObject(memory, previousFont);
    SelectObject(memory, previousBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

static void SetValue(HWND window, int value)
{
    int held = Value(window);
    if (value == held)
        return;
    SetWindowLongPtrA(window, 0, value);
    UpdateWindow(window);
    // The frame comes or goes with -1: only then is the background erased.
    InvalidateRect(window, nullptr, value == -1 || held == -1);
    SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), 1), (LPARAM)window);
}

LRESULT CALLBACK PercentBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        SetWindowLongPtrA(window, 0, -1);
        break;
    case WM_ERASEBKGND:
        EraseBar(window, (HDC)wParam);
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (Value(window) != -1)
            PaintBar(window, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case UM_SETVALUE:
        SetValue(window, (int)wParam);
        break;
    case UM_GETVALUE:
        return Value(window);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
