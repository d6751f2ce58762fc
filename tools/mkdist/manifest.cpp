/*
 * Parses the build manifest into ManifestLine records and turns each entry name into record form
 * with backslashes. ReadManifest reads the whole file and trims each line. It skips blank and '#'
 * lines, then takes a keyword, a folder number and a name, either quoted or running up to a
 * comment, and passes the name through NormaliseEntryName. Faults go through Fail with the file
 * and line number in the message.
 */
#include "manifest.h"

#include <cstdint>

#include "tool_common.h"

namespace mkdist {

// The checks on the raw name come before any split, so "C:x" fails on its ':' and "/a" fails as
// absolute.
std::string NormaliseEntryName(const std::string& name, const std::string& where) {
  if (name.empty()) Fail(where + ": empty entry name");
  if (name[0] == '/' || name[0] == '\\') Fail(where + ": entry name '" + name + "' is absolute");
  if (name.find(':') != std::string::npos) Fail(where + ": entry name '" + name + "' holds a ':'");
  std::string out;
  size_t start = 0;
  // The loop runs while start <= size, so a trailing separator gives one last empty part: "a/"
  // splits into "a" and "", and fails like "a//b"; "a/b\c" becomes "a\b\c".
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") {
      Fail(where + ": entry name '" + name + "' has an empty, '.' or '..' part");
    }
    if (!out.empty()) out += '\\';
    out += part;
    start = end + 1;
  }
  return out;
}

namespace {

// Drops blanks and tabs at both ends but a carriage return only at the end, so lines ending in
// CRLF read like LF ones.
std::string Trim(const std::string& text) {
  size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
  size_t last = text.size();
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r')) --last;
  return text.substr(first, last - first);
}

// Splits off the first blank-separated word of *rest.
std::string TakeWord(std::string* rest) {
  // With no blank left, the whole rest is the word and *rest becomes empty; otherwise *rest keeps
  // what follows, trimmed.
  const size_t end = rest->find_first_of(" \t");
  std::string word = rest->substr(0, end);
  *rest = end == std::string::npos ? std::string() : Trim(rest->substr(end));
  return word;
}

}  // namespace

std::vector<ManifestLine> ReadManifest(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  const std::string text(bytes.begin(), bytes.end());
  std::vector<ManifestLine> lines;
  int lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    // Blank and comment lines are counted too, so the numbers in messages match the file's own
    // lines.
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = path + ":" + std::to_string(lineNumber);
    const std::string keyword = TakeWord(&line);
    ManifestLine entry;
    if (keyword == "file") {
      entry.kind = ManifestKind::kFile;
    } else if (keyword == "store") {
      entry.kind = ManifestKind::kStore;
    } else if (keyword == "delete") {
      entry.kind = ManifestKind::kDelete;
    } else {
      Fail(where + ": unknown keyword '" + keyword + "' (file, store or delete)");
    }
    const std::string number = TakeWord(&line);
    // ParseNumber gets 15, the top of the 0..15 folder range, and a label for its message.
    entry.folder = static_cast<int>(ParseNumber(number, 15, where + ": folder number"));
    std::string name;
    if (!line.empty() && line[0] == '"') {
      // A quoted name runs to the next quote; Windows names never hold one.
      const size_t close = line.find('"', 1);
      if (close == std::string::npos) Fail(where + ": the quoted name has no closing '\"'");
      // The name excludes both quotes and is not trimmed, so blanks inside the quotes are kept.
      name = line.substr(1, close - 1);
      const std::string after = Trim(line.substr(close + 1));
      // Only a comment may follow the closing quote: "\"a b\" # x" passes, "\"a\" b" fails.
      if (!after.empty() && after[0] != '#') Fail(where + ": text after the quoted name (a comment starts with #)");
      if (name.empty()) Fail(where + ": empty entry name");
    } else {
      // A comment starts at a '#' after a blank.
      size_t comment = std::string::npos;
      // Starts at 1 because a '#' must follow a blank; e.g. "a#b  # c" keeps the first '#' and
      // names "a#b".
      for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '#' && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
          comment = i;
          break;
        }
      }
      name = Trim(line.substr(0, comment));
      // A rest starting with '#' is only a comment, so "file 3 # note" has no name and fails
      // below.
      if (!line.empty() && line[0] == '#') name.clear();
    }
    if (name.empty()) Fail(where + ": '" + keyword + "' needs a folder number and a name");
    entry.name = NormaliseEntryName(name, where);
    entry.lineNumber = lineNumber;
    lines.push_back(entry);
  }
  return lines;
}

}  // namespace mkdist
