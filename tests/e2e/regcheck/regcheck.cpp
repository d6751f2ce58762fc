// The registry helpers against the real registry: a key under
// HKEY_CURRENT_USER is created, given a number and a text, read back and
// listed, its tree deleted. One line per fact ("name=value"); regcheck.sh
// compares them.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/winsvc_backend.h"
#include "text/text.h"
#include "winsvc/registry.h"

namespace {

// Prints the text of any box a helper raises as a "box=" line and answers 0, so the run goes on
// without waiting for a user.
int ShowBox(inst::WindowHandle, const char* text, const char*, unsigned) {
  std::printf("box=%s\n", text);
  return 0;
}
void End(int code) { std::exit(code); }
void* Allocate(size_t bytes) { return std::malloc(bytes); }

// Takes ownership of text: the helper's string is freed here after printing, and a null result
// prints as "(none)".
void PrintText(const char* name, char* text) {
  std::printf("%s=%s\n", name, text ? text : "(none)");
  inst::FreeAndClear(&text);
}

}  // namespace

int main() {
  // Value-initialised, so every entry not assigned below stays null; the registry helpers reach
  // the real registry through the Win32 functions filled in here.
  inst::Platform table{};
  table.ShowMessageBox = ShowBox;
  table.EndProcess = End;
  table.Allocate = Allocate;
  table.RegistryOpen = inst::Win32RegistryOpen;
  table.RegistryCreate = inst::Win32RegistryCreate;
  table.RegistryClose = inst::Win32RegistryClose;
  table.RegistryQueryValue = inst::Win32RegistryQueryValue;
  table.RegistryEnumSubkey = inst::Win32RegistryEnumSubkey;
  table.RegistrySetValue = inst::Win32RegistrySetValue;
  table.RegistryDeleteKey = inst::Win32RegistryDeleteKey;
  inst::SetPlatform(&table);

  const char* root = "hkey_current_user";  // any letter case
  const char* key = "Software\\KestoRegcheck";
  std::printf("exists_before=%d\n", inst::RegistryKeyExists(root, key));
  std::printf("create=%d\n", inst::CreateRegistryKey(false, false, root, key));
  std::printf("create_children=%d%d%d\n", inst::CreateRegistryKey(false, false, root, "Software\\KestoRegcheck\\A"),
              inst::CreateRegistryKey(false, false, root, "Software\\KestoRegcheck\\B\\Deep"),
              inst::CreateRegistryKey(false, false, root, "Software\\KestoRegcheck\\C"));
  std::printf("set_number=%d\n", inst::SetRegistryNumber(false, false, root, key, "Count", 0x12345678));
  std::printf("set_text=%d\n", inst::SetRegistryText(false, false, root, key, "Folder", "C:\\Program Files\\ZAMO"));
  // The same value written with the first flag set; the read that follows shows whether "Folder"
  // kept its earlier text.
  std::printf("set_suppressed=%d\n", inst::SetRegistryText(true, false, root, key, "Folder", "changed"));
  PrintText("read_text", inst::ReadRegistryText(root, key, "Folder"));
  HKEY opened = nullptr;
  DWORD number = 0;
  DWORD size = sizeof number;
  DWORD type = 0;
  // Reads "Count" with the Win32 calls directly rather than through the helpers, so the printed
  // type and value check what SetRegistryNumber stored; type 0 means the read failed.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) == ERROR_SUCCESS) {
    if (RegQueryValueExA(opened, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) != ERROR_SUCCESS) {
      type = 0;
    }
    RegCloseKey(opened);
  }
  std::printf("number=%lu:0x%08lX\n", static_cast<unsigned long>(type), static_cast<unsigned long>(number));
  std::printf("list=");
  // Asks for subkeys by index until the helper returns null, freeing each name; the names print
  // comma-separated on one line.
  for (uint32_t i = 0;; ++i) {
    char* name = inst::EnumRegistrySubkey(root, key, i);
    if (!name) break;
    std::printf("%s%s", i ? "," : "", name);
    inst::FreeAndClear(&name);
  }
  std::printf("\n");
  // Deletes the key that still has children first, then the whole tree; the exists lines below
  // show whether the key and B\Deep are gone.
  std::printf("delete_key_with_children=%d\n", inst::DeleteRegistryKey(false, false, root, key));
  std::printf("delete_tree=%d\n", inst::DeleteRegistryTree(false, false, root, key));
  std::printf("exists_after=%d\n", inst::RegistryKeyExists(root, key));
  std::printf("exists_child_after=%d\n", inst::RegistryKeyExists(root, "Software\\KestoRegcheck\\B\\Deep"));
  return 0;
}
