// The setup wizard: welcome, user, folder and completion pages as a modal property sheet
// owned by the background window. Next on the folder page runs the installation.
#pragma once

// Returns when the user finishes or cancels the wizard, or when a failed installation has
// ended the program (the background window then has its WM_DESTROY).
void RunWizard();
