// What an entry name must be for the installer to create it on Windows, and
// the 8-bit code page the installer's ANSI calls read names and header texts
// in. The builder refuses what fails here before it packs anything; `verify`
// runs the same rules over an installer made by anyone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mkdist {

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool DecodeUtf8(const std::string& text, std::u32string* out);
std::string EncodeUtf8(const std::u32string& text);

// The first fault of a whole entry name, naming the part; empty when every
// part is sound. bytes: the name in the installer's code page, judged by the
// installer's own rule (format/safe_name.h); text: the same name decoded, one
// character per byte, for the message. A '/' is refused: names are written
// with '\' between their parts.
std::string EntryNameFault(const std::string& bytes, const std::u32string& text);

// Simple upper-case form, as the file system compares names.
std::u32string FoldCase(const std::u32string& text);

// A one-byte Windows code page, by number ("1252") or by any name iconv
// knows ("CP1250", "WINDOWS-1252"). Bytes the code page leaves undefined (and
// lead bytes of a double-byte page) have no character.
class CodePage {
 public:
  // Fails (ToolError) for a code page the C library does not know.
  explicit CodePage(const std::string& name);

  const std::string& name() const { return name_; }

  // UTF-8 to the code page. On failure returns false and sets *why.
  bool FromUtf8(const std::string& utf8, std::string* out, std::string* why) const;
  // The code page to code points; false (and *why) for an undefined byte.
  bool ToUnicode(const std::string& bytes, std::u32string* out, std::string* why) const;

 private:
  std::string name_;
  char32_t decode_[256];                 // U+FFFF: no character
  std::map<char32_t, uint8_t> encode_;
};

// Collisions among the file entries of a distribution: two names equal
// ignoring case, or one name that is a folder of the other ("a" and "a\b"),
// within one destination folder; and install.rec or uninstall.exe at folder
// 0's root, which the installer writes itself.
class EntryCollisions {
 public:
  // Adds a file entry; returns the fault ("" when none). shown: the name as
  // messages print it.
  std::string Add(int folder, const std::u32string& name, const std::string& shown);

 private:
  using Key = std::pair<int, std::string>;  // folder, folded name in UTF-8
  std::map<Key, std::string> files_;
  std::map<Key, std::string> folders_;  // a folder some entry needs -> that entry
};

// The installer purges the destination folders whose bit its sequence sets:
// before an entry of such a folder is written, older files of the same name
// anywhere in that folder's tree are deleted. It keeps the files it wrote
// itself, but a packager should know when one purged folder carries a file
// name twice: the same name ignoring ASCII letter case, as the installer
// compares.
// The mask of an installer with the product description form (its own), or
// with none (an empty form: the sample sequence's, folder 0).
uint32_t InstallerPurgeMask(const std::vector<uint8_t>& descriptionForm);
class PurgedNameRepeats {
 public:
  explicit PurgedNameRepeats(uint32_t purgeMask) : purgeMask_(purgeMask) {}
  // Adds a file entry (name in record form); returns the warning ("" when
  // none). shown: the entry as messages name it.
  std::string Add(int folder, const std::string& name, const std::string& shown);

 private:
  uint32_t purgeMask_;
  std::map<std::pair<int, std::string>, std::string> seen_;  // folder, folded file name -> first entry
};

// A name or text for a terminal or a log: control characters, DEL and bytes
// that are not UTF-8 become \n, \t, \e or \xHH; a backslash stays.
std::string Printable(const std::string& text);

}  // namespace mkdist
