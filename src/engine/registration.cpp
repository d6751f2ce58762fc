/*
 * Registers a finished installation in the Uninstall list under the product id, in machine or user
 * scope, with values that point at uninstall.exe. Before the key is made, a scope line and the
 * key's line are appended to the record and the record is compacted. The compaction returns the
 * bytes of the listed files, which become EstimatedSize. SetLoggedValue writes one value and logs
 * it as key, name and value.
 */
#include "engine/registration.h"

#include <cstdlib>
#include <cstring>

#include "core/install_state.h"
#include "core/log.h"
#include "core/product.h"
#include "core/text_or_end.h"
#include "engine/record_file.h"
#include "engine/uninstall_record.h"
#include "text/format.h"

namespace inst {

bool IsMachineInstallation() {
  // Machine-wide only when neither the product's group scope nor the chosen shortcut scope is the
  // current user's.
  return Product().groupScope != kGroupCurrentUser && g_install.ShortcutScope != kShortcutsCurrentUser;
}

bool SetLoggedValue(PlatformKey* key, const char* keyText, const char* name, uint32_t type, const void* data,
                    uint32_t size) {
  if (!Sys().RegistrySetValue(key, name, type, data, size)) return false;
  char value[16];
  // A DWORD is logged as its decimal number; any other type is logged as its data read as text, so
  // that data must be a terminated string.
  if (type == kRegistryDword) FormatBuffer(value, sizeof value, "%u", *static_cast<const unsigned*>(data));
  char* subject = JoinTexts({keyText, "\\", name, " = ", type == kRegistryDword ? value : static_cast<const char*>(data)});
  LogEventLine(LogEvent::kRegistryValue, subject);
  std::free(subject);
  return true;
}

void RegisterInstallation() {
  // Without folder 0 there is no record and no uninstaller to register; a
  // key whose command finds no program would be a dead entry in the list.
  if (Sys().RegistryCreate == nullptr || g_install.ComponentSelected[0] == 0) return;
  const char* folder = g_install.DestFolders[0];
  char* uninstaller = JoinTexts({folder, "\\", kUninstallerName});
  if (Sys().QueryAttributes(uninstaller) == -1) {
    LogLine("not registered: there is no %s", uninstaller);
    std::free(uninstaller);
    return;
  }
  const bool machine = IsMachineInstallation();
  AppendRecordText(RecordKind::kProduct, machine ? "scope machine" : "scope user");
  // The uninstaller removes only a key right below Uninstall (mkdist refuses
  // other ids; an installer made some other way is not registered).
  const char* id = ProductId();
  // An empty id, or one holding a backslash, cannot name a key right below Uninstall; the record
  // is still compacted, but no key is made.
  if (*id == '\0' || std::strchr(id, '\\') != nullptr) {
    LogLine("not registered: '%s' cannot name an Uninstall key", id);
    CompactRecord();
    std::free(uninstaller);
    return;
  }
  const char* rootName = machine ? "HKLM" : "HKCU";
  char* keyPath = JoinTexts({kUninstallKey, id});
  char* keyText = JoinTexts({rootName, " ", keyPath});
  AppendRecordText(RecordKind::kRegistryKey, keyText);
  // Compacted after the key's line, so a reinstall's key line replaces the earlier run's.
  const uint64_t bytes = CompactRecord();
  // keyText is the four-letter root, a space and the key path, so index 4 is that space: "HKLM
  // Software..." becomes "HKLM\Software..." for the log lines.
  keyText[4] = '\\';
  PlatformKey* key = Sys().RegistryCreate(machine ? 0x80000002u : 0x80000001u, keyPath);
  if (key == nullptr) {
    LogLine("could not make registry key %s", keyText);
  } else {
    char* name = ProductDisplayName();
    char* command = JoinTexts({"\"", uninstaller, "\" /UNINSTALL"});
    char* quiet = JoinTexts({command, " /VERYSILENT"});
    const char* const texts[][2] = {
        {"DisplayName", name},
        {"DisplayVersion", g_install.Header.ProductVersion},
        {"Publisher", ProductPublisher()},
        {"InstallLocation", folder},
        {"DisplayIcon", uninstaller},
        {"UninstallString", command},
        {"QuietUninstallString", quiet},
    };
    for (const auto& text : texts) {
      SetLoggedValue(key, keyText, text[0], kRegistryText, text[1], static_cast<uint32_t>(std::strlen(text[1]) + 1));
    }
    // EstimatedSize is in kilobytes, rounded up: 1,500 bytes gives (1500 + 1023) / 1024 = 2.
    const uint32_t numbers[] = {static_cast<uint32_t>((bytes + 1023) / 1024), 1, 1};
    const char* const numberNames[] = {"EstimatedSize", "NoModify", "NoRepair"};
    for (int i = 0; i < 3; ++i) SetLoggedValue(key, keyText, numberNames[i], kRegistryDword, &numbers[i], 4);
    Sys().RegistryClose(key);
    std::free(name);
    std::free(command);
    std::free(quiet);
  }
  std::free(keyPath);
  std::free(keyText);
  std::free(uninstaller);
}

}  // namespace inst
