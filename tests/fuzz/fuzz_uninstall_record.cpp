// Parses anything as a line of the installation record: no input may crash
// the parser or read outside the line, a parsed path item must hold a path
// the safety rule accepts, and a parsed item formats back to a line that
// parses to the same item.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/uninstall_record.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsPathKind(inst::RecordKind kind) { return std::strchr("DFASLX", static_cast<char>(kind)) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> line(data, data + size);
  line.push_back('\0');
  inst::RecordItem item{};
  if (!inst::ParseRecordLine(line.data(), &item)) return 0;
  Check(item.text >= line.data() && item.text < line.data() + line.size() && item.text[0] != '\0');
  if (IsPathKind(item.kind)) Check(inst::IsSafeRecordPath(item.text));
  std::vector<char> again(std::strlen(item.text) + 64);
  const size_t length = inst::FormatRecordLine(item, again.data(), again.size());
  Check(length > 0);
  inst::RecordItem back{};
  Check(inst::ParseRecordLine(again.data(), &back));
  Check(back.kind == item.kind && back.size == item.size && back.time == item.time && back.crc == item.crc &&
        std::strcmp(back.text, item.text) == 0);
  return 0;
}
