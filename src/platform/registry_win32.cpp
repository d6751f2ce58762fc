// The registry members of the Win32 backend (ANSI functions, full access).
#include <windows.h>

#include "platform/winsvc_backend.h"

namespace inst {

namespace {

// The predefined roots are negative 32-bit values widened to a handle.
HKEY AsRoot(uint32_t root) { return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root))); }
// A PlatformKey pointer is the HKEY itself with its type changed, so this cast only undoes the one
// made in Open and Create; nothing is allocated for a key, and Close only has to call RegCloseKey.
HKEY AsKey(PlatformKey* key) { return reinterpret_cast<HKEY>(key); }

}  // namespace

PlatformKey* Win32RegistryOpen(uint32_t root, const char* subkey) {
  HKEY key = nullptr;
  // A missing key, denied access and any other failing status all give null; the Windows error
  // code does not reach the caller.
  if (RegOpenKeyExA(AsRoot(root), subkey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return nullptr;
  return reinterpret_cast<PlatformKey*>(key);
}

PlatformKey* Win32RegistryCreate(uint32_t root, const char* subkey) {
  HKEY key = nullptr;
  // RegCreateKeyA opens the key when it already exists and creates it otherwise, so an existing
  // key is not an error here.
  if (RegCreateKeyA(AsRoot(root), subkey, &key) != ERROR_SUCCESS) return nullptr;
  return reinterpret_cast<PlatformKey*>(key);
}

void Win32RegistryClose(PlatformKey* key) { RegCloseKey(AsKey(key)); }

bool Win32RegistryQueryValue(PlatformKey* key, const char* name, void* data, uint32_t* size) {
  // size goes in as the byte capacity of data and comes back as the value's size. It is written
  // back even when the call fails, so after ERROR_MORE_DATA the caller learns how large a buffer
  // to retry with.
  DWORD bytes = *size;
  LONG status = RegQueryValueExA(AsKey(key), name, nullptr, nullptr, static_cast<BYTE*>(data), &bytes);
  *size = bytes;
  return status == ERROR_SUCCESS;
}

bool Win32RegistryEnumSubkey(PlatformKey* key, uint32_t index, char* name, uint32_t capacity) {
  // capacity counts characters including the terminator. Enumeration starts at index 0 and gives
  // false past the last subkey, and also when a name does not fit.
  DWORD length = capacity;
  return RegEnumKeyExA(AsKey(key), index, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool Win32RegistrySetValue(PlatformKey* key, const char* name, uint32_t type, const void* data, uint32_t size) {
  return RegSetValueExA(AsKey(key), name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

bool Win32RegistryDeleteKey(uint32_t root, const char* subkey) {
  // RegDeleteKeyA refuses a key that still has subkeys, so callers must delete the deepest keys
  // first.
  return RegDeleteKeyA(AsRoot(root), subkey) == ERROR_SUCCESS;
}

bool Win32RegistryDeleteValue(PlatformKey* key, const char* name) {
  return RegDeleteValueA(AsKey(key), name) == ERROR_SUCCESS;
}

}  // namespace inst
