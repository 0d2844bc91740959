// The process-wide state the system layer owns: the folders the engine works from and the
// wizard's values. Each is a zero-terminated path or text in a buffer of its own size; who
// fills it is said beside it, everyone else only reads it.
#pragma once

#include "support/paths.h"

enum {
    MaxUserText = 53, // buffer of UserName and UserCompany: at most 52 characters
};

// --- Global variables -------------------------------------------------------------------

// The engine's own directory, with a trailing backslash: the installation volumes and
// README.TXT lie here. FillSetupDirs sets it; TakeSnapshot points it at the installation
// folder while it runs and puts it back afterwards.
extern char SourceDir[MaxPath];
// The Windows and the system directory, with a trailing backslash; FillSetupDirs sets them.
extern char WindowsDir[MaxPath];
extern char SystemDir[MaxPath];

// The installation folder, with a trailing backslash. ReadStoredSettings fills it before the
// wizard (the stored HomeDir or DefaultTargetDir), the folder page sets it, and
// WriteStoredSettings stores it. The installation reader keeps a copy of its own.
extern char TargetDir[MaxPath];
// The user's name and company: ReadStoredSettings fills them, the user page sets them,
// WriteStoredSettings stores them.
extern char UserName[MaxUserText];
extern char UserCompany[MaxUserText];

// ------------------------------------------------------------------------------------------

// SourceDir, WindowsDir and SystemDir; called once at start-up, before anything reads them.
// A folder the system names too long for its buffer is left empty.
void FillSetupDirs();
