/*
 * Shared name rules: strict UTF-8 conversion, Windows name faults worded for messages, case
 * folding, one-byte code page tables, collision tracking, and file-name repeats in purged folders.
 * A CodePage builds its byte-to-code-point table once through iconv and afterwards converts by
 * table lookup. EntryCollisions and PurgedNameRepeats keep every name added in maps, so each Add
 * is judged against all earlier adds to the same object. Printable makes names and texts fit for
 * messages.
 */
#include "name_rules.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "format/product_form.h"
#include "format/safe_name.h"
#include "core/product.h"
#include "tool_common.h"

namespace mkdist {

namespace {

constexpr char32_t kNoCharacter = 0xFFFF;

// At least four hex digits: 0x7 shows as U+0007, 0x1F600 as U+1F600.
std::string CodePointText(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

}  // namespace

// Lead bytes C0, C1 (overlong two-byte forms) and anything above F4 are refused at once. Overlong
// longer forms, surrogates and values above U+10FFFF are caught after the value is built. On
// false, out may hold a partial result.
bool DecodeUtf8(const std::string& text, std::u32string* out) {
  out->clear();
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra;
    char32_t c;
    if (lead < 0x80) {
      c = lead, extra = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      c = lead & 0x1F, extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      c = lead & 0x0F, extra = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      c = lead & 0x07, extra = 3;
    } else {
      return false;
    }
    // The continuation bytes sit at i+1..i+extra, so i+extra must be below size: with size 3, i 1
    // and extra 2 the sequence is cut short.
    if (i + static_cast<size_t>(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    // E.g. E0 80 80 builds 0, below 0x800, so it is overlong; ED A0 80 builds 0xD800, a surrogate.
    if ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF))) {
      return false;
    }
    out->push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

// Takes one to four bytes by value: U+00E9 becomes C3 A9.
std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

namespace {

// For a forbidden character it names the first control character or forbidden ASCII character in
// part. kDeviceName breaks out to the shared device-name text at the end.
std::string FaultText(inst::NameFault fault, const std::u32string& part) {
  switch (fault) {
    case inst::NameFault::kNone:
      return "";
    case inst::NameFault::kEmptyPart:
      return "an empty part";
    case inst::NameFault::kDotPart:
      return "a '.' or '..' part";
    case inst::NameFault::kForbiddenCharacter:
      for (char32_t c : part) {
        if (c < 0x20) return "a control character (" + CodePointText(c) + ")";
        if (c < 0x80 && inst::IsForbiddenNameCharacter(static_cast<char>(c))) {
          return std::string("the character '") + static_cast<char>(c) + "', which Windows does not allow in names";
        }
      }
      break;
    case inst::NameFault::kTrailingDotOrBlank:
      return "a name ending in a dot or a blank, which Windows drops";
    case inst::NameFault::kDeviceName:
      break;
  }
  return "a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9), with or without an extension";
}

}  // namespace

std::string EntryNameFault(const std::string& bytes, const std::u32string& text) {
  // Names are written with '\' between their parts; the installer would
  // take a '/' as one too, and two spellings of a path would pass the
  // collision check as different names.
  const auto shown = [&text](size_t start, size_t length) {
    return "part '" + Printable(EncodeUtf8(text.substr(start, length))) + "' is ";
  };
  // The part shown runs between the backslashes around the first '/': in "a\b/c\d" it is "b/c".
  const size_t slash = text.find(U'/');
  if (slash != std::u32string::npos) {
    const size_t before = text.rfind(U'\\', slash);
    const size_t start = before == std::u32string::npos ? 0 : before + 1;
    const size_t end = std::min(text.find(U'\\', slash), text.size());
    return shown(start, end - start) + "the character '/', which Windows does not allow in names";
  }
  // The engine judges the code-page bytes; partStart and partLength also index text because text
  // has one character per byte.
  const inst::NameCheck check = inst::CheckRelativePath(bytes.c_str());
  if (check.fault == inst::NameFault::kNone) return "";
  return shown(check.partStart, check.partLength) +
         FaultText(check.fault, text.substr(check.partStart, check.partLength));
}

// ASCII letters are shifted directly; other characters from 0x80 go through towupper_l in a
// C.UTF-8 locale created once, and stay unchanged if that locale cannot be made.
std::u32string FoldCase(const std::u32string& text) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::u32string out(text);
  for (char32_t& c : out) {
    if (c >= 'a' && c <= 'z') {
      c -= 'a' - 'A';
    } else if (c >= 0x80 && utf8) {
      c = static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), utf8));
    }
  }
  return out;
}

CodePage::CodePage(const std::string& name) : name_(name) {
  std::string iconvName = name;
  // An all-digit name gets "CP" in front for iconv, so "1252" opens as "CP1252".
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) iconvName = "CP" + name;
  iconv_t convert = iconv_open("UTF-32LE", iconvName.c_str());
  if (convert == reinterpret_cast<iconv_t>(-1)) Fail("code page '" + name + "' is not known to the C library's iconv");
  decode_[0] = 0;
  for (int b = 1; b < 256; ++b) {
    char in[1] = {static_cast<char>(b)};
    unsigned char out[8];
    char* inAt = in;
    size_t inLeft = 1;
    char* outAt = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    // Resets the converter's state so each byte is converted on its own, not joined to what an
    // earlier byte left pending.
    iconv(convert, nullptr, nullptr, nullptr, nullptr);
    const size_t done = iconv(convert, &inAt, &inLeft, &outAt, &outLeft);
    // Any byte that does not yield exactly one 4-byte UTF-32LE unit has no character, including a
    // lead byte that needs a second byte.
    if (done == static_cast<size_t>(-1) || inLeft != 0 || sizeof out - outLeft != 4) {
      decode_[b] = kNoCharacter;
      continue;
    }
    decode_[b] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24);
    // emplace keeps the first byte for a code point, so if two bytes decode to one character,
    // encoding yields the lower byte.
    encode_.emplace(decode_[b], static_cast<uint8_t>(b));
  }
  iconv_close(convert);
}

bool CodePage::FromUtf8(const std::string& utf8, std::string* out, std::string* why) const {
  std::u32string text;
  if (!DecodeUtf8(utf8, &text)) {
    *why = "not valid UTF-8";
    return false;
  }
  out->clear();
  for (char32_t c : text) {
    // Zero is refused here with its own message; byte 0 is never put in encode_, so the lookup
    // would fail anyway.
    if (c == 0) {
      *why = "holds a zero character";
      return false;
    }
    auto found = encode_.find(c);
    if (found == encode_.end()) {
      *why = "the character '" + EncodeUtf8(std::u32string(1, c)) + "' (" + CodePointText(c) + ") has no form in code page " + name_;
      return false;
    }
    out->push_back(static_cast<char>(found->second));
  }
  return true;
}

bool CodePage::ToUnicode(const std::string& bytes, std::u32string* out, std::string* why) const {
  out->clear();
  for (char b : bytes) {
    // Byte 0 maps to U+0000 and passes.
    const char32_t c = decode_[static_cast<unsigned char>(b)];
    if (c == kNoCharacter) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(b));
      *why = std::string("the byte ") + hex + " is no character in code page " + name_;
      return false;
    }
    out->push_back(c);
  }
  return true;
}

// E.g. "A\b" then "a\B\c" in one folder: the second key "A\B\C" has the prefix "A\B" held as a
// file, so it needs a folder there; in the other order, "A\B" is found in folders_.
std::string EntryCollisions::Add(int folder, const std::u32string& name, const std::string& shown) {
  // The folded name is kept in UTF-8, a quarter of its 32-bit form: trees of
  // many thousand files hold every name here. '\\' is one byte in UTF-8 and
  // part of no other character's bytes, so the cuts fall where they did.
  const std::string key = EncodeUtf8(FoldCase(name));
  // The installer writes these two beside what it installs in folder 0.
  if (folder == 0 && (key == "INSTALL.REC" || key == "UNINSTALL.EXE")) {
    // The check is on the folded key, so any case of these names matches, but only at the folder's
    // root, since a deeper key holds a '\'.
    return "a name the installer keeps for its own record of the installation and its uninstaller";
  }
  if (auto same = files_.find({folder, key}); same != files_.end()) {
    return "the same name as '" + same->second + "' when case is ignored, as Windows does";
  }
  if (auto under = folders_.find({folder, key}); under != folders_.end()) {
    return "a file where '" + under->second + "' needs a folder";
  }
  // Each prefix ending before a '\' is a folder this entry needs; one already held as a file
  // clashes.
  for (size_t cut = key.find('\\'); cut != std::string::npos; cut = key.find('\\', cut + 1)) {
    if (auto file = files_.find({folder, key.substr(0, cut)}); file != files_.end()) {
      return "needs a folder where '" + file->second + "' is a file";
    }
  }
  // Only a name that passes every check is recorded; try_emplace leaves folders_ naming the first
  // entry that needed each folder.
  files_.emplace(Key{folder, key}, shown);
  for (size_t cut = key.find('\\'); cut != std::string::npos; cut = key.find('\\', cut + 1)) {
    folders_.try_emplace(Key{folder, key.substr(0, cut)}, shown);
  }
  return "";
}

std::string Printable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == 0x1B) {
      out += "\\e";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // A whole UTF-8 sequence stays, unless it is a C1 control; any other
      // byte is shown by value.
      size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      std::u32string one;
      // The length is guessed from the lead byte and confirmed by DecodeUtf8. E.g. C3 A9 (U+00E9)
      // stays; C2 85 decodes to a C1 control and shows as \xC2 and then \x85. A stray continuation
      // byte gets length 1 and is shown in hex.
      if (length > 1 && i + length <= text.size() && DecodeUtf8(text.substr(i, length), &one) && one[0] >= 0xA0) {
        out.append(text, i, length);
        i += length - 1;
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
      }
    }
  }
  return out;
}

uint32_t InstallerPurgeMask(const std::vector<uint8_t>& descriptionForm) {
  // An empty form means the built-in product's mask; a form that fails to decode gives 0, so no
  // folder is checked for repeats.
  if (descriptionForm.empty()) return inst::BuiltInProduct().purgeMask;
  auto description = std::make_unique<inst::ProductDescription>();
  if (inst::DecodeProductForm(descriptionForm.data(), descriptionForm.size(), description.get()) !=
      inst::ProductFormResult::kOk) {
    return 0;  // the form's faults are reported on their own
  }
  return description->purgeMask;
}

std::string PurgedNameRepeats::Add(int folder, const std::string& name, const std::string& shown) {
  // Folders outside 0..31 or whose bit is clear are ignored.
  if (folder < 0 || folder >= 32 || ((purgeMask_ >> folder) & 1u) == 0) return "";
  const size_t slash = name.find_last_of("\\/");
  // Only the last part is compared, with ASCII letters upper-cased: with bit 2 set, "a\Setup.ini"
  // then "b\SETUP.INI" in folder 2 warns.
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // emplace keeps the first entry, so each later repeat is reported against it.
  auto [first, fresh] = seen_.emplace(std::make_pair(folder, base), shown);
  if (fresh) return "";
  return shown + ": the file name is carried already by " + first->second + " in folder " + std::to_string(folder) +
         ", which the installer purges of older copies of each name before writing it (both are installed)";
}

}  // namespace mkdist
