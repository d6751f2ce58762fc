// A library of the demo product: it names itself, so the installed copies
// can be told apart.
#include <windows.h>

extern "C" __declspec(dllexport) const char* DravLibraryName() { return DRAV_LIBRARY; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
