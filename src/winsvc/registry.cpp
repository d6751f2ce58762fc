/*
 * Maps root key names to the predefined root handles and opens, queries, enumerates, creates,
 * writes and deletes keys through the platform seam Sys(). Every operation first resolves the root
 * name and answers false, null or 0 for an unknown name, a null subkey or a missing registry
 * backend. The changing operations handle confirm before suppress, so a suppressed call still puts
 * its question. The confirmation step is one process-wide function pointer; DeleteRegistryTree
 * recurses through EnumRegistrySubkey and DeleteRegistryKey, and each successful value write is
 * logged as "subkey\valueName".
 */
#include "winsvc/registry.h"

#include <cstring>

#include "core/log.h"
#include "core/text_or_end.h"
#include "platform/platform.h"
#include "text/text.h"

namespace inst {

namespace {

struct RootName {
  const char* name;
  uint32_t root;
};

// Looked up with SameLetters, so "hkey_users" resolves to 0x80000003 as well.
constexpr RootName kRoots[] = {
    {"HKEY_CLASSES_ROOT", 0x80000000u},     {"HKEY_CURRENT_USER", 0x80000001u},
    {"HKEY_LOCAL_MACHINE", 0x80000002u},    {"HKEY_USERS", 0x80000003u},
    {"HKEY_PERFORMANCE_DATA", 0x80000004u}, {"HKEY_CURRENT_CONFIG", 0x80000005u},
    {"HKEY_DYN_DATA", 0x80000006u},
};

constexpr unsigned kTaskModal = 0x2000;  // MB_TASKMODAL
constexpr unsigned kQuestionFlags = kMbYesNo | kMbIconExclamation | kTaskModal;
constexpr size_t kReadBufferSize = 500;
constexpr uint32_t kNameBufferSize = 260;

// The installer asks nobody: its answer is neither Yes nor No.
int AskNobody(const char*, unsigned) { return 0; }

// Never null: SetRegistryConfirmation puts AskNobody in place of a null pointer.
RegistryConfirmation g_confirmation = AskNobody;

// Only ASCII a-z are folded; texts of different length never match, as the NUL meets a letter.
bool SameLetters(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
    char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 'a' + 'A') : *b;
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

// Only the RegistryOpen entry is tested here.
bool HasRegistry() { return Sys().RegistryOpen != nullptr; }

// The question goes to the confirmation step; a text that cannot be made is
// asked as an empty question (the answer is what counts).
int Ask(char* question) {
  int answer = g_confirmation(question ? question : "", kQuestionFlags);
  // Ask owns the question and frees it whatever the answer.
  FreeAndClear(&question);
  return answer;
}

// The confirm flag's gate shared by the operations that need an existing key.
bool PassesConfirmation(bool confirm, const char* rootName, const char* subkey, char* question) {
  if (!confirm) {
    FreeAndClear(&question);
    return true;
  }
  if (!RegistryKeyExists(rootName, subkey)) {
    FreeAndClear(&question);
    return false;
  }
  return Ask(question) != kIdNo;
}

char* Question(const char* verb, const char* rootName, const char* subkey) {
  // For example "Delete registry key HKEY_CURRENT_USER\Software\X ?"; null when memory runs out.
  return TryJoinTexts({verb, rootName, "\\", subkey, " ?"});
}

bool SetValue(uint32_t root, const char* subkey, const char* valueName, uint32_t type, const void* data,
              uint32_t size) {
  // RegistryOpen, not RegistryCreate: writing under a missing key fails.
  PlatformKey* key = Sys().RegistryOpen(root, subkey);
  if (!key) return false;
  bool written = Sys().RegistrySetValue(key, valueName, type, data, size);
  Sys().RegistryClose(key);
  // The log line is made only after a successful write; failing to build its text skips the log
  // but not the result.
  char* where = written ? TryJoinTexts({subkey, "\\", valueName}) : nullptr;
  if (where) LogEventLine(LogEvent::kRegistryValue, where);
  FreeAndClear(&where);
  return written;
}

}  // namespace

void SetRegistryConfirmation(RegistryConfirmation confirmation) {
  g_confirmation = confirmation ? confirmation : AskNobody;
}

uint32_t RootKeyHandle(const char* rootName) {
  if (!rootName) return 0;
  for (const RootName& entry : kRoots) {
    if (SameLetters(rootName, entry.name)) return entry.root;
  }
  return 0;
}

bool RegistryKeyExists(const char* rootName, const char* subkey) {
  uint32_t root = RootKeyHandle(rootName);
  if (!root || !subkey || !HasRegistry()) return false;
  PlatformKey* key = Sys().RegistryOpen(root, subkey);
  if (!key) return false;
  Sys().RegistryClose(key);
  return true;
}

char* ReadRegistryText(const char* rootName, const char* subkey, const char* valueName) {
  uint32_t root = RootKeyHandle(rootName);
  if (!root || !subkey || !HasRegistry()) return nullptr;
  PlatformKey* key = Sys().RegistryOpen(root, subkey);
  if (!key) return nullptr;
  char buffer[kReadBufferSize];
  // The capacity passed is 499 so the terminator always fits at buffer[size]; a 499-byte value
  // ends at buffer[499].
  uint32_t size = kReadBufferSize - 1;
  bool read = Sys().RegistryQueryValue(key, valueName, buffer, &size);
  Sys().RegistryClose(key);
  // A size the query reports beyond the capacity is treated as no value.
  if (!read || size > kReadBufferSize - 1) return nullptr;
  buffer[size] = '\0';
  return TryJoinTexts({buffer});
}

char* EnumRegistrySubkey(const char* rootName, const char* subkey, uint32_t index) {
  uint32_t root = RootKeyHandle(rootName);
  if (!root || !subkey || !HasRegistry()) return nullptr;
  PlatformKey* key = Sys().RegistryOpen(root, subkey);
  if (!key) return nullptr;
  char name[kNameBufferSize];
  name[0] = '\0';
  bool found = Sys().RegistryEnumSubkey(key, index, name, kNameBufferSize);
  Sys().RegistryClose(key);
  // An empty name counts as no subkey at that index.
  if (!found || name[0] == '\0') return nullptr;
  name[kNameBufferSize - 1] = '\0';
  return TryJoinTexts({name});
}

bool CreateRegistryKey(bool suppress, bool confirm, const char* rootName, const char* subkey) {
  uint32_t root = RootKeyHandle(rootName);
  if (!root || !subkey || !HasRegistry()) return false;
  // Only a Yes lets a confirmed creation go on, and the installer's own
  // confirmation step never says Yes.
  if (confirm && Ask(Question("Create registry key ", rootName, subkey)) != kIdYes) return false;
  // Checked after the question, so a suppressed call with confirm still asks.
  if (suppress) return false;
  PlatformKey* key = Sys().RegistryCreate(root, subkey);
  if (!key) return false;
  Sys().RegistryClose(key);
  return true;
}

bool SetRegistryNumber(bool suppress, bool confirm, const char* rootName, const char* subkey,
                       const char* valueName, uint32_t number) {
  uint32_t root = RootKeyHandle(rootName);
  if (!root || !subkey || !valueName || !HasRegistry()) return false;
  // Built in two steps; the number is printed as signed %d, so 0xFFFFFFFF appears as -1. If the
  // first join fails, the question is asked as an empty text.
  char* question =
      confirm ? TryJoinTexts({"Set registry key ", rootName, "\\", subkey, "\\", valueName, " = "}) : nullptr;
  if (question) {
    char* full = FormatText(64, "%s%d ?", question, static_cast<int>(number));
    FreeAndClear(&question);
    question = full;
  }
  if (!PassesConfirmation(confirm, rootName, subkey, question)) return false;
  if (suppress) return false;
  // Four bytes: the DWORD value type.
  return SetValue(root, subkey, valueName, kRegistryDword, &number, 4);
}

bool SetRegistryText(bool suppress, bool confirm, const char* rootName, const char* subkey, const char* valueName,
                     const char* text) {
  uint32_t root = RootKeyHandle(rootName);
  if (!root || !subkey || !valueName || !text || !HasRegistry()) return false;
  char* question =
      confirm ? TryJoinTexts({"Set registry key ", rootName, "\\", subkey, "\\", valueName, " = ", text, " ?"})
              : nullptr;
  if (!PassesConfirmation(confirm, rootName, subkey, question)) return false;
  if (suppress) return false;
  // The size counts the terminator: "abc" is written as 4 bytes.
  return SetValue(root, subkey, valueName, kRegistryText, text, static_cast<uint32_t>(std::strlen(text) + 1));
}

bool DeleteRegistryKey(bool suppress, bool confirm, const char* rootName, const char* subkey) {
  uint32_t root = RootKeyHandle(rootName);
  if (!root || !subkey || !HasRegistry()) return false;
  char* question = confirm ? Question("Delete registry key ", rootName, subkey) : nullptr;
  if (!PassesConfirmation(confirm, rootName, subkey, question)) return false;
  if (suppress) return false;
  return Sys().RegistryDeleteKey(root, subkey);
}

int DeleteRegistryTree(bool suppress, bool confirm, const char* rootName, const char* subkey) {
  uint32_t root = RootKeyHandle(rootName);
  if (!root || !subkey || !HasRegistry()) return 0;
  if (confirm) {
    // A missing key answers 0 without asking.
    if (!RegistryKeyExists(rootName, subkey)) return 0;
    // Only No refuses; any other answer, including the default 0, goes on with the deletion.
    if (Ask(Question("Delete registry tree ", rootName, subkey)) == kIdNo) return kRegistryRefused;
  }
  // Each removed subkey moves the next one to index 0. A subkey that stays
  // (suppressed, or refused by the system) is stepped over, so the listing
  // always ends; the key's own removal then fails as it still has subkeys.
  uint32_t index = 0;
  for (;;) {
    char* name = EnumRegistrySubkey(rootName, subkey, index);
    if (!name) break;
    char* path = TryJoinTexts({subkey, "\\", name});
    FreeAndClear(&name);
    // Running out of memory abandons the tree with 0, leaving the subkeys already removed removed.
    if (!path) return 0;
    // confirm is false below the top, so a tree puts at most one question.
    int removed = DeleteRegistryTree(suppress, false, rootName, path);
    FreeAndClear(&path);
    if (removed != 1) ++index;
  }
  return DeleteRegistryKey(suppress, false, rootName, subkey) ? 1 : 0;
}

}  // namespace inst
