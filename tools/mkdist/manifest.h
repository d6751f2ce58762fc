// The build manifest: a plain text file that fixes the order of the entries,
// forces files to be stored and adds delete entries. Format (docs/manifest.md):
//
//   # comment                 blank lines and lines starting with '#' are ignored
//   file   N NAME             the file NAME of folder N, packed when that makes it smaller
//   store  N NAME             the file NAME of folder N, always stored
//   delete N NAME             the installer deletes NAME (a file or an empty folder) in folder N
//
// N is 0..15. NAME is the rest of the line up to a comment (a '#' after a
// blank), trailing blanks dropped, or a name in double quotes (for leading
// blanks, or " #" inside a name): a path relative to the folder with '/' or
// '\' between its parts. Windows names never hold '"', so quotes need no
// escape. Listed entries
// come first, in the manifest's order; the folders' other files follow in the
// sorted walk.
#pragma once

#include <string>
#include <vector>

namespace mkdist {

enum class ManifestKind { kFile, kStore, kDelete };

struct ManifestLine {
  ManifestKind kind;
  int folder;        // 0..15
  std::string name;  // with backslashes, as it goes into the record
  int lineNumber;    // 1-based, for messages
};

// Parses the manifest at path; a fault fails naming the file and line.
std::vector<ManifestLine> ReadManifest(const std::string& path);

// Turns a relative path with either separator into the record's form with
// backslashes. Fails (naming where) for an empty name, an absolute name, a
// drive, or a "." or ".." part: an entry may never point outside its folder.
std::string NormaliseEntryName(const std::string& name, const std::string& where);

}  // namespace mkdist
