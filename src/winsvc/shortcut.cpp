#include "winsvc/shortcut.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "text/text.h"
#include "text/text_stream.h"
#include "winsvc/paths.h"
#include "winsvc/windows_version.h"

namespace inst {

const char kAskTarget[] = "ShellLinkRunPath";
const char kAskWorkingFolder[] = "ShellLinkWorkingDirectory";

namespace {

// The shell's "not implemented" status, for a backend without link support.
constexpr int32_t kNoLinkSupport = static_cast<int32_t>(0x80004001u);

char* ReadLinkField(const char* linkPath, int field) {
  if (!Sys().ReadShellLink || !linkPath) return nullptr;
  char buffer[kShellPathSize] = "";
  if (!Sys().ReadShellLink(linkPath, field, buffer)) return nullptr;
  buffer[kShellPathSize - 1] = '\0';
  return TryJoinTexts({buffer});
}

// The reader is started by its own path, so that path must not depend on the
// current folder, and no text of the command line may close its quotes.
bool IsFullPath(const char* path) {
  if (IsPathSeparator(path[0]) && IsPathSeparator(path[1])) return true;  // \\server\share
  return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && IsPathSeparator(path[2]);
}

bool IsQuotable(const char* text) { return text && std::strchr(text, '"') == nullptr; }

// Reads the answer file as a text file: at most 259 characters, up to and
// including the first line end, with CR LF read as LF.
char* ReadAnswer(const char* path) {
  PlatformFile* file = Sys().OpenRead(path);
  if (!file) return nullptr;
  TextStream stream;
  OpenTextStream(&stream, file);
  char answer[kShellPathSize];
  size_t length = 0;
  while (length < kShellPathSize - 1) {
    int c = ReadTextChar(&stream);
    if (c < 0) break;
    answer[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  answer[length] = '\0';
  Sys().Close(file);
  return length > 0 ? TryJoinTexts({answer}) : nullptr;
}

// The text before the last separator (the whole text when there is none).
size_t FolderPartLength(const char* text) {
  size_t length = std::strlen(text);
  for (size_t at = length; at > 0; --at) {
    if (IsPathSeparator(text[at - 1])) return at - 1;
  }
  return length;
}

// Two paths name the same parent folder: their folder parts have the same
// length and are equal ignoring case ('\' and '/' count as one).
bool SameParentFolder(const char* stored, const char* wanted) {
  const size_t length = FolderPartLength(stored);
  if (length != FolderPartLength(wanted)) return false;
  for (size_t at = 0; at < length; ++at) {
    const unsigned char a = static_cast<unsigned char>(stored[at]);
    const unsigned char b = static_cast<unsigned char>(wanted[at]);
    if (IsPathSeparator(static_cast<char>(a)) && IsPathSeparator(static_cast<char>(b))) continue;
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

// What the shortcut at linkPath holds for the comparison the check asks for.
char* ReadForCheck(const char* linkPath, const ShortcutRequest& request) {
  if (request.check != kCheckTarget) return ReadShortcutFolder(linkPath);
  if (request.readerPath && IsWow64()) {
    if (char* target = ReadShortcutExternally(linkPath, request.readerPath, kAskTarget)) return target;
  }
  return ReadShortcutTarget(linkPath);
}

// Moves *linkPath to the first name whose shortcut is missing, unreadable
// or this installation's own; after 98 foreign ones, to number 99 unread.
void FindOwnName(char** linkPath, const ShortcutRequest& request, const char* target, const char* folder) {
  const char* wanted = request.check == kCheckTarget ? target : folder;
  for (int counter = 2; counter < 100; ++counter) {
    char* stored = ReadForCheck(*linkPath, request);
    if (!stored) return;
    ReplaceSeparators(*linkPath, '\\');
    const bool own = SameParentFolder(stored, wanted);
    std::free(stored);
    if (own) return;
    char* numbered = MakeNumberedName(*linkPath, counter, true);
    if (!numbered) return;
    std::free(*linkPath);
    *linkPath = numbered;
  }
}

char* FileNameOf(const char* path) {
  PathParts parts;
  SplitPath(path, &parts);
  return TryJoinTexts({parts.nameStart});
}

// Stored matches expected: expected has at least 4 characters, stored begins
// with it ignoring case and ends there or goes on with a backslash.
bool MatchesExpected(const char* stored, const char* expected) {
  const size_t length = std::strlen(expected);
  if (length < 4 || std::strlen(stored) < length) return false;
  for (size_t at = 0; at < length; ++at) {
    if (std::tolower(static_cast<unsigned char>(stored[at])) != std::tolower(static_cast<unsigned char>(expected[at])))
      return false;
  }
  return stored[length] == '\0' || stored[length] == '\\';
}

}  // namespace

int32_t CreateShortcut(const char* target, const char* linkPath, const char* description,
                       const char* workingFolder, const char* arguments, const char* iconFile, int iconIndex) {
  if (!Sys().WriteShellLink) return kNoLinkSupport;
  const ShellLinkFields fields = {target, arguments, workingFolder, description, iconFile, iconIndex};
  return Sys().WriteShellLink(linkPath, &fields);
}

char* ReadShortcutTarget(const char* linkPath) { return ReadLinkField(linkPath, kLinkTarget); }

char* ReadShortcutFolder(const char* linkPath) { return ReadLinkField(linkPath, kLinkWorkingFolder); }

char* ReadShortcutExternally(const char* linkPath, const char* readerPath, const char* question) {
  if (!Sys().MakeTempFile || !Sys().RunAndWait) return nullptr;
  if (!IsQuotable(readerPath) || !IsFullPath(readerPath) || !IsQuotable(linkPath) || !IsQuotable(question))
    return nullptr;
  char answerPath[kShellPathSize] = "";
  if (!Sys().MakeTempFile(".", "ishelwow", answerPath)) return nullptr;
  answerPath[kShellPathSize - 1] = '\0';
  char* commandLine = TryJoinTexts(
      {"\"", readerPath, "\" \"", linkPath, "\" ", question, " \"", answerPath, "\""});
  const bool ran = commandLine && Sys().RunAndWait(readerPath, commandLine);
  std::free(commandLine);
  char* answer = ran ? ReadAnswer(answerPath) : nullptr;
  Sys().RemoveFile(answerPath);
  return answer;
}

bool MakeShortcut(const ShortcutRequest& request, char** finalName) {
  char* target = TryJoinTexts({request.target[0], request.target[1]});
  char* linkPath = TryJoinTexts({request.linkPath[0], request.linkPath[1], request.linkPath[2], request.linkPath[3]});
  char* folder = TryJoinTexts({request.workingFolder[0], request.workingFolder[1]});
  char* icon = TryJoinTexts({request.iconFile[0], request.iconFile[1]});
  char* description = TryJoinTexts({request.description[0], request.description[1]});

  bool written = false;
  if (target && linkPath && folder && icon && description) {
    if (request.check != kNoCheck) FindOwnName(&linkPath, request, target, folder);
    const int32_t status = CreateShortcut(target, linkPath, description, folder, request.arguments,
                                          icon[0] != '\0' ? icon : nullptr, request.iconIndex);
    written = status >= 0;
    if (written) LogEventLine(LogEvent::kShortcutMade, linkPath);
  }
  if (finalName) *finalName = linkPath ? FileNameOf(linkPath) : nullptr;

  std::free(target);
  std::free(linkPath);
  std::free(folder);
  std::free(icon);
  std::free(description);
  return written;
}

bool MakeDocumentShortcut(const char* documentName, const char* documentFolder, const char* documentPath,
                          ShortcutRequest request, char** finalName) {
  const bool ntLine = IsWinNT4() || IsWin2000() || IsWinXP() || IsWinServer2003() || IsWinXP64() || IsWinVista() ||
                      IsWinVista64() || IsWin7() || IsWin7x64() || IsWin8To11() || IsWin8To11x64();
  if (ntLine) {
    request.target[0] = documentFolder;
    request.target[1] = documentPath;
    request.arguments = "";
  } else {
    request.target[0] = "Start";
    request.target[1] = nullptr;
    request.arguments = documentName;
  }
  return MakeShortcut(request, finalName);
}

int ShortcutMatches(const char* linkPath, const char* const expectedTarget[2],
                    const char* const expectedFolder[2], bool useReader, const char* readerPath) {
  char* target = TryJoinTexts({expectedTarget[0], expectedTarget[1]});
  char* folder = TryJoinTexts({expectedFolder[0], expectedFolder[1]});
  int result = -2;
  if (target && folder) {
    const bool external = useReader && readerPath;
    char* storedFolder = external ? ReadShortcutExternally(linkPath, readerPath, kAskWorkingFolder)
                                  : ReadShortcutFolder(linkPath);
    char* storedTarget = nullptr;
    if (storedFolder) {
      storedTarget = external ? ReadShortcutExternally(linkPath, readerPath, kAskTarget) : ReadShortcutTarget(linkPath);
    }
    if (!storedFolder || !storedTarget) {
      result = -1;
    } else {
      result = MatchesExpected(storedFolder, folder) && MatchesExpected(storedTarget, target) ? 1 : 0;
    }
    std::free(storedFolder);
    std::free(storedTarget);
    LogLine("shortcut %s found: %s", linkPath, result == 1 ? "this installation's" : result == 0 ? "another's" : "unreadable");
  }
  std::free(target);
  std::free(folder);
  return result;
}

}  // namespace inst
