// Writing the product description's form (format/product_form.h) field by
// field: the builder's encoder, also used by tests to make forms.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "format/product_form.h"

namespace mkdist {

class FormWriter {
 public:
  // Reserves kProductFormHeaderSize zero bytes for the header, which Finish fills in later; every
  // field is appended after them.
  FormWriter() : bytes_(inst::kProductFormHeaderSize, 0) {}
  // Goes on writing a finished form.
  explicit FormWriter(std::vector<uint8_t> form) : bytes_(std::move(form)) {}
  // Appends one field as a little-endian 16-bit tag, a little-endian 32-bit byte count, then the
  // value itself; for example, tag 0x0102 with a 3-byte value writes 02 01 03 00 00 00 and then
  // the three bytes.
  void Field(uint16_t tag, const std::vector<uint8_t>& value) {
    Put16(tag);
    Put32(static_cast<uint32_t>(value.size()));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
  }
  // Stores the text with a terminating zero byte that counts in the field's length, so "ab"
  // becomes a 3-byte value.
  void Text(uint16_t tag, const std::string& text) {
    std::vector<uint8_t> value(text.begin(), text.end());
    value.push_back(0);
    Field(tag, value);
  }
  // Writes the magic to bytes 0-3, the version little-endian to bytes 4-5 and the whole form's
  // length, header included, to bytes 8-11, leaving bytes 6-7 as they are; the header must
  // therefore be at least 12 bytes long, and since it is rewritten on each call, more fields may
  // be added and Finish called again.
  std::vector<uint8_t> Finish() {
    std::memcpy(bytes_.data(), inst::kProductFormMagic, 4);
    bytes_[4] = static_cast<uint8_t>(inst::kProductFormVersion);
    bytes_[5] = static_cast<uint8_t>(inst::kProductFormVersion >> 8);
    const uint32_t length = static_cast<uint32_t>(bytes_.size());
    for (int i = 0; i < 4; ++i) bytes_[8 + i] = static_cast<uint8_t>(length >> (8 * i));
    return bytes_;
  }

 private:
  // Least significant byte first, as for every number in the form.
  void Put16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t> bytes_;
};

}  // namespace mkdist
