// "Dervan:CS" and "Dervan:CSB": system statics that always show the kit's own font, normal
// or bold by their class, whatever font their dialog gives them.

#include "kitobjects.h"

#include "support/strings.h"

LRESULT CALLBACK KitStaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETFONT) {
        char className[32];
        bool bold = GetClassNameA(window, className, sizeof(className)) != 0
            && StrCompareNoCase(className, "Dervan:CSB") == 0;
        wParam = (WPARAM)(bold ? KitObjects.boldFont : KitObjects.normalFont);
    }
    return CallWindowProcA(SystemStaticProc, window, message, wParam, lParam);
}
