// The setup engine's main block and what it keeps open for the whole run.
#pragma once

class InstallArchive;

// The installation archive, open from start-up until the wizard has returned; null
// otherwise. The wizard and the installation sequence work on it.
extern InstallArchive* SetupArchive;

// Exit codes of the engine.
enum EngineExitCode {
    ExitNormal = 0,      // a normal run, also after an installation error or a cancel
    ExitRefused = 1,     // refused at start-up (or a fault, through the crash handler)
    ExitNoClasses = 255, // the window classes could not be registered
};

// Everything after the entry's set-up (crash handler, texts): the refusals, the window, the
// archive, the wizard and the orderly shutdown. Returns the exit code.
int RunMainBlock();
