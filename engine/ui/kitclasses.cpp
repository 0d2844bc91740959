// Registration of the kit's window classes and the drawing objects they share.

#include "controls.h"

#include "kitobjects.h"

// Two own classes and two copies of the system static are registered here, and KitObjects is
// filled with the fonts, pens and brushes their procedures draw with. The fonts come into being
// while the statics are registered, the pens and brushes only after all four classes succeed.
// RecreateKitColours replaces just the colour objects, leaving the fonts alone, and
// DeleteKitObjects drops both.
KitObjectSet KitObjects;
WNDPROC SystemStaticProc;

static HFONT MakeKitFont(int weight)
{
    return CreateFontA(10, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       "MS Sans Serif");
}

static bool RegisterOwnClass(const char* name, WNDPROC procedure, HBRUSH background)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_PARENTDC;
    windowClass.lpfnWndProc = procedure;
    // Windows zeroes these bytes, so an icon control starts without an icon, while the percent bar
    // writes its own -1 in WM_CREATE.
    windowClass.cbWndExtra = sizeof(LONG_PTR); // the icon handle or the value
    windowClass.hInstance = KitInstance();
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    return RegisterClassA(&windowClass) != 0;
}

// A copy of the system's "Static" class under another name, with the kit's procedure.
static bool RegisterStaticSuperclass(const char* name, HFONT* font, int weight)
{
    WNDCLASSA windowClass;
    if (!GetClassInfoA(nullptr, "Static", &windowClass))
        return false;
    // Both registrations store the same system procedure; KitStaticProc needs it from the first
    // message on. The other fields stay as the system filled them, so that procedure finds the
    // window storage it expects.
    SystemStaticProc = windowClass.lpfnWndProc;
    windowClass.lpfnWndProc = KitStaticProc;
    windowClass.hInstance = KitInstance();
    windowClass.lpszClassName = name;
    if (*font == nullptr)
        *font = MakeKitFont(weight);
    return RegisterClassA(&windowClass) != 0;
}

static void MakeColours()
{
    // The order is fixed: EraseBar and PaintBar pick pens and brushes by index.
    static const int kPenColours[4] = {COLOR_3DLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW,
                                       COLOR_BTNHIGHLIGHT};
    static const int kBrushColours[3] = {COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_3DDKSHADOW};
    for (int i = 0; i < 4; i++)
        KitObjects.pens[i] = CreatePen(PS_SOLID, 1, GetSysColor(kPenColours[i]));
    for (int i = 0; i < 3; i++)
        KitObjects.brushes[i] = CreateSolidBrush(GetSysColor(kBrushColours[i]));
}

static void DeleteColours()
{
    for (HPEN& pen : KitObjects.pens) {
        if (pen != nullptr)
            DeleteObject(pen);
        pen = nullptr;
    }
    for (HBRUSH& brush : KitObjects.brushes) {
        if (brush != nullptr)
            DeleteObject(brush);
        brush = nullptr;
    }
}

bool RegisterKitClasses()
{
    if (!RegisterOwnClass("Dervan:CI", IconControlProc, (HBRUSH)(COLOR_BTNFACE + 1))
        || !RegisterStaticSuperclass("Dervan:CS", &KitObjects.normalFont, FW_NORMAL)
        || !RegisterStaticSuperclass("Dervan:CSB", &KitObjects.boldFont, FW_BOLD)
        || !RegisterOwnClass("Dervan:PB", PercentBarProc, nullptr))
        return false;
    MakeColours();
    return true;
}

void RecreateKitColours()
{
    // Deleting comes first because MakeColours overwrites the handles without releasing them.
    DeleteColours();
    MakeColours();
}

void DeleteKitObjects()
{
    DeleteColours();
    HFONT* fonts[2] = {&KitObjects.normalFont, &KitObjects.boldFont};
    for (HFONT* font : fonts) {
        if (*font != nullptr)
            DeleteObject(*font);
        *font = nullptr;
    }
}
