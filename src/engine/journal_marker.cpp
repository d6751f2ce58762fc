/*
 * Keeps marker files in one process-wide folder, each naming a journal file, so a later run can
 * find journals left in other folders. A marker's name comes from a hash of the journal's path,
 * which lets placing, removing and vouching reach it directly; VisitJournalMarkers finds all of
 * them by pattern instead. Because different paths can share a hash, each reader checks that the
 * marker's text names the very journal asked about. Until SetJournalMarkerFolder stores a folder,
 * nothing is placed or visited and every journal counts as vouched for.
 */
#include "engine/journal_marker.h"

#include <cstdint>
#include <cstring>

#include "core/install_state.h"
#include "engine/path_text.h"
#include "engine/rollback.h"
#include "platform/platform.h"

namespace inst {

namespace {

char g_markerFolder[kPathBufferSize] = "";

constexpr char kMarkerPrefix[] = "~setup-";
constexpr char kMarkerSuffix[] = ".~jm";

// The marker's path for a journal path; false when it does not fit. The
// hash takes the path as Windows compares names (letter case and the kind
// of separator do not count).
bool MarkerPath(const char* journalPath, char (&out)[kPathBufferSize]) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const char* c = journalPath; *c != '\0'; ++c) {
    // Mapping '/' to '\' and letters to upper case first makes "c:/app/x" and "C:\APP\x" hash
    // alike, so both reach the same marker.
    hash = (hash ^ static_cast<uint8_t>(IsSeparator(*c) ? '\\' : UpperAscii(*c))) * 16777619u;
  }
  char name[sizeof kMarkerPrefix + 8 + sizeof kMarkerSuffix];
  std::memcpy(name, kMarkerPrefix, sizeof kMarkerPrefix - 1);
  char* digit = name + sizeof kMarkerPrefix - 1;
  for (int shift = 28; shift >= 0; shift -= 4) *digit++ = "0123456789ABCDEF"[(hash >> shift) & 0xF];
  std::memcpy(digit, kMarkerSuffix, sizeof kMarkerSuffix);
  return JoinPath(g_markerFolder, name, out);
}

// The journal path a marker file holds; false when it holds anything else
// than one text of at most kMaxPathLength characters and its zero byte.
bool ReadMarker(const char* markerPath, char (&journalPath)[kPathBufferSize]) {
  PlatformFile* file = Sys().OpenRead(markerPath);
  if (file == nullptr) return false;
  char bytes[kPathBufferSize + 1];
  size_t length = 0;
  // Reads until end of file or until one byte more than a path buffer has arrived, so an oversized
  // file shows as too long instead of being cut to fit.
  for (size_t got = 1; got != 0 && length < sizeof bytes; length += got) {
    got = Sys().Read(file, bytes + length, sizeof bytes - length);
  }
  Sys().Close(file);
  // The last byte must be the only zero byte: a file holding "C:\a\j" and its zero passes with
  // length 7, while trailing bytes or an inner zero fail.
  if (length == 0 || length > kPathBufferSize || bytes[length - 1] != '\0' || std::strlen(bytes) != length - 1) {
    return false;
  }
  std::memcpy(journalPath, bytes, length);
  return true;
}

bool EndsInJournalName(const char* path) {
  const size_t length = std::strlen(path);
  const size_t nameLength = std::strlen(kJournalName);
  return length > nameLength && IsSeparator(path[length - nameLength - 1]) &&
         EqualIgnoringCase(path + length - nameLength, kJournalName);
}

}  // namespace

void SetJournalMarkerFolder(const char* folder) {
  g_markerFolder[0] = '\0';
  // A folder too long for the buffer leaves it empty, turning markers off instead of keeping an
  // earlier folder.
  if (std::strlen(folder) < sizeof g_markerFolder) std::strcpy(g_markerFolder, folder);
}

bool PlaceJournalMarker(const char* journalPath) {
  char marker[kPathBufferSize];
  if (g_markerFolder[0] == '\0' || !MarkerPath(journalPath, marker)) return false;
  PlatformFile* file = Sys().CreateNew(marker);
  if (file == nullptr) return false;
  const size_t size = std::strlen(journalPath) + 1;
  const bool written = Sys().Write(file, journalPath, size) == size;
  // A short write or a failed close removes the half-made marker, so none with wrong contents
  // stays behind.
  if (Sys().Close(file) && written) return true;
  Sys().RemoveFile(marker);
  return false;
}

void RemoveJournalMarker(const char* journalPath) {
  char marker[kPathBufferSize];
  char named[kPathBufferSize];
  if (g_markerFolder[0] == '\0' || !MarkerPath(journalPath, marker)) return;
  if (ReadMarker(marker, named) && EqualIgnoringCase(named, journalPath)) Sys().RemoveFile(marker);
}

bool IsJournalVouchedFor(const char* journalPath) {
  if (g_markerFolder[0] == '\0') return true;
  char marker[kPathBufferSize];
  char named[kPathBufferSize];
  return MarkerPath(journalPath, marker) && ReadMarker(marker, named) && EqualIgnoringCase(named, journalPath);
}

void VisitJournalMarkers(bool (*visit)(const char* journalPath)) {
  char pattern[kPathBufferSize];
  if (g_markerFolder[0] == '\0' || !JoinPath(g_markerFolder, "~setup-*.~jm", pattern)) return;
  FoundFile found;
  PlatformFind* listing = Sys().ListFirst(pattern, &found);
  if (listing == nullptr) return;
  do {
    char marker[kPathBufferSize];
    if ((found.attributes & (kAttrDirectory | kAttrReparsePoint)) != 0 ||
        !JoinPath(g_markerFolder, found.longName, marker)) {
      continue;
    }
    char journal[kPathBufferSize];
    char expected[kPathBufferSize];
    // A marker is unsound unless its text is a full path ending in the journal's name and rehashes
    // to this marker's own path, so a copied or renamed marker is removed; a sound one goes only
    // when visit answers true.
    const bool sound = ReadMarker(marker, journal) && IsPlainFullPath(journal) && EndsInJournalName(journal) &&
                       MarkerPath(journal, expected) && EqualIgnoringCase(expected, marker);
    if (!sound || visit(journal)) Sys().RemoveFile(marker);
  } while (Sys().ListNext(listing, &found));
  Sys().ListClose(listing);
}

}  // namespace inst
