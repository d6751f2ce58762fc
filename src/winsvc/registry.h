// Registry keys and values, addressed by the root key's name as text
// ("HKEY_CURRENT_USER", any letter case) and a subkey path. Nothing is
// reported: every failure answers false or nothing. Texts returned are new
// heap blocks the caller frees.
//
// The changing operations take two flags first: suppress (change nothing and
// answer false) and confirm (the key must exist, and the question is put to
// the confirmation step first; No stops the operation).
#pragma once

#include <cstdint>

namespace inst {

// The predefined root a name stands for (0x80000000..0x80000006), 0 for none.
uint32_t RootKeyHandle(const char* rootName);

bool RegistryKeyExists(const char* rootName, const char* subkey);
char* ReadRegistryText(const char* rootName, const char* subkey, const char* valueName);
char* EnumRegistrySubkey(const char* rootName, const char* subkey, uint32_t index);

bool CreateRegistryKey(bool suppress, bool confirm, const char* rootName, const char* subkey);
bool SetRegistryNumber(bool suppress, bool confirm, const char* rootName, const char* subkey,
                       const char* valueName, uint32_t number);
bool SetRegistryText(bool suppress, bool confirm, const char* rootName, const char* subkey, const char* valueName,
                     const char* text);
bool DeleteRegistryKey(bool suppress, bool confirm, const char* rootName, const char* subkey);
// 1 when deleted, 0 when not, kRegistryRefused (the No answer) when the
// confirmation step said No.
int DeleteRegistryTree(bool suppress, bool confirm, const char* rootName, const char* subkey);
constexpr int kRegistryRefused = 7;

// The confirmation step: gets the question and the box flags (Yes/No,
// exclamation, task-modal), answers 6 Yes, 7 No or anything else. The
// installer's own step asks nobody and answers 0; tests put in their own.
using RegistryConfirmation = int (*)(const char* question, unsigned flags);
void SetRegistryConfirmation(RegistryConfirmation confirmation);  // null: the installer's own

}  // namespace inst
