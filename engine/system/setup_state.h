// The process-wide folders the engine works from: its own folder and the Windows and system
// directories. Each ends in a backslash once FillSetupDirs has run.
#pragma once

#include "support/paths.h"

// The engine's own directory: the installation volumes and README.TXT lie here. The snapshot
// driver points it at the installation folder while it runs and puts it back afterwards.
extern char SourceDir[MaxPath];
extern char WindowsDir[MaxPath];
extern char SystemDir[MaxPath];

// Called once at start-up, before anything reads the three folders.
void FillSetupDirs();
