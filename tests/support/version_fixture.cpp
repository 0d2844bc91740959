// Body of the version fixture DLLs: they exist only to carry (or lack) a version resource.
extern "C" __declspec(dllexport) int FixtureVersionProbe() { return 1; }
