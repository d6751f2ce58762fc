// A DLL that does nothing: linkcheck puts it beside itself to see whether the
// DLL search still looks in the program's own folder.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
