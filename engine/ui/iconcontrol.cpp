// "Dervan:CI": shows the icon it holds at its top-left corner and destroys it with itself.

#include "kitobjects.h"

#include <shellapi.h>

#include "kit.h"

static void HoldIcon(HWND window, HICON icon)
{
    SetWindowLongPtrA(window, 0, (LONG_PTR)icon);
    InvalidateRect(window, nullptr, TRUE);
}

LRESULT CALLBACK IconControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        HICON icon = (HICON)GetWindowLongPtrA(window, 0);
        if (icon != nullptr)
            DrawIcon(dc, 0, 0, icon);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY: {
        HICON icon = (HICON)GetWindowLongPtrA(window, 0);
        if (icon != nullptr)
            DestroyIcon(icon);
        break;
    }
    case UM_SETVALUE:
        // The previous icon is the caller's to destroy.
        HoldIcon(window, (HICON)wParam);
        return 0;
    case UM_GETVALUE:
        // lParam: a file name (not an id), wParam: the index of the icon in it.
        if (((ULONG_PTR)lParam >> 16) != 0)
            HoldIcon(window, ExtractIconA(KitInstance(), (LPCSTR)lParam, (UINT)wParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
