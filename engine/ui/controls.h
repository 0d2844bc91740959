// The kit's window classes: "Dervan:CI" (an icon), "Dervan:CS" and "Dervan:CSB" (statics in
// the kit's normal and bold fonts) and "Dervan:PB" (a percentage bar). Their values go
// through UM_SETVALUE and UM_GETVALUE (kit.h).
#pragma once

#include <windows.h>

#include "kit.h"

// Registers the four classes, stopping at the first failure (false); then makes the kit's
// pens and brushes. Called once at start-up.
bool RegisterKitClasses();
// Makes the pens and brushes again from the current system colours.
void RecreateKitColours();
// Deletes the pens, brushes and fonts at shutdown.
void DeleteKitObjects();
