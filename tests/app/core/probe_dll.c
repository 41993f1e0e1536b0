/* A tiny DLL whose only purpose is to carry (or lack) a version resource. */
__declspec(dllexport) int ProbeValue(void) { return 770; }
