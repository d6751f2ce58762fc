#include "support/lha_archive.h"

#include <ctime>
#include <cstdio>
#include <cstring>

namespace lha {

uint16_t Crc16Arc(const uint8_t* data, size_t size, uint16_t crc) {
  static uint16_t table[256];
  static bool ready = false;
  if (!ready) {
    for (int i = 0; i < 256; ++i) {
      uint16_t v = static_cast<uint16_t>(i);
      for (int k = 0; k < 8; ++k) v = static_cast<uint16_t>((v & 1) ? (v >> 1) ^ 0xA001 : v >> 1);
      table[i] = v;
    }
    ready = true;
  }
  for (size_t i = 0; i < size; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
  return crc;
}

std::vector<uint8_t> PackLh5(const std::vector<uint8_t>& data, inst::LzhEncodeMode mode, std::string* error) {
  // Worst case: every block is literals whose codes may reach 16 bits, plus
  // block heads; twice the input and a margin always holds it.
  // One decoder record per thread keeps the encoder's work block between
  // members (a tree of small files would otherwise pay for a fresh one each).
  struct Record {
    inst::LzhDecoder* d = nullptr;
    ~Record() { inst::DestroyDecoder(&d); }
  };
  thread_local Record record;
  if (record.d == nullptr && inst::CreateDecoder(&record.d) != inst::kLzhOk) {
    *error = "out of memory";
    return {};
  }
  std::vector<uint8_t> out(data.size() * 2 + 1024);
  inst::ByteRange input{const_cast<uint8_t*>(data.data()), const_cast<uint8_t*>(data.data()) + data.size(), 0};
  inst::ByteRange output{out.data(), out.data() + out.size(), 0};
  int32_t r = inst::EncodeStream(record.d, &input, &output, mode);
  if (r != 1) {
    *error = r == 0 ? "output space ran out" : "encoder failed (" + std::to_string(r) + ")";
    return {};
  }
  out.resize(static_cast<size_t>(output.next - out.data()));
  return out;
}

namespace {

// CPU time of this thread: the machine is shared, so wall time would count
// other people's work.
double ThreadSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void Put16(std::vector<uint8_t>* b, uint32_t v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>* b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

std::vector<uint8_t> MemberBytes(const Member& member, const std::vector<uint8_t>& packed) {
  std::string folder;
  std::string base = member.name;
  size_t slash = base.rfind('/');
  if (slash != std::string::npos) {
    folder = base.substr(0, slash + 1);
    base = base.substr(slash + 1);
  }
  std::vector<uint8_t> h;
  h.reserve(64 + member.name.size() + packed.size());
  Put16(&h, 0);  // header size, patched below
  // An empty file is stored (-lh0-, no data) as LHA tools do: some readers
  // reject a -lh5- member of size 0 whatever its stream holds.
  for (char c : std::string(member.data.empty() ? "-lh0-" : "-lh5-")) h.push_back(static_cast<uint8_t>(c));
  Put32(&h, static_cast<uint32_t>(packed.size()));
  Put32(&h, static_cast<uint32_t>(member.data.size()));
  Put32(&h, member.mtime);
  h.push_back(0x20);  // archive attribute
  h.push_back(2);     // header level
  Put16(&h, Crc16Arc(member.data.data(), member.data.size()));
  h.push_back('U');  // made on Unix
  // Extension records: each is its size (u16, counting type, data and the
  // next size field), then type and data; the first size sits in the base
  // header and a size of 0 ends the list.
  Put16(&h, static_cast<uint32_t>(3 + base.size()));
  h.push_back(0x01);  // file name
  for (char c : base) h.push_back(static_cast<uint8_t>(c));
  if (!folder.empty()) {
    Put16(&h, static_cast<uint32_t>(3 + folder.size()));
    h.push_back(0x02);  // folder, 0xFF between parts and at the end
    for (char c : folder) h.push_back(c == '/' ? 0xFF : static_cast<uint8_t>(c));
  }
  Put16(&h, 0);
  // A header whose size has a zero low byte would read as the archive's end
  // marker to some readers: pad it by one byte.
  if ((h.size() & 0xFF) == 0) h.push_back(0);
  h[0] = static_cast<uint8_t>(h.size());
  h[1] = static_cast<uint8_t>(h.size() >> 8);
  h.insert(h.end(), packed.begin(), packed.end());
  return h;
}

bool WriteArchive(const std::string& path, const std::vector<Member>& members, inst::LzhEncodeMode mode,
                  std::string* error, Totals* totals) {
  std::vector<uint8_t> archive;
  for (const Member& m : members) {
    if (m.data.size() > 0xFFFFFFF0u) {
      *error = m.name + ": too large for a member";
      return false;
    }
    const double t0 = ThreadSeconds();
    std::string fault;
    std::vector<uint8_t> packed = PackLh5(m.data, mode, &fault);
    const double t1 = ThreadSeconds();
    if (!fault.empty()) {
      *error = m.name + ": " + fault;
      return false;
    }
    if (totals != nullptr) {
      totals->originalBytes += m.data.size();
      totals->packedBytes += packed.size();
      totals->encodeSeconds += t1 - t0;
    }
    if (m.data.empty()) packed.clear();
    std::vector<uint8_t> bytes = MemberBytes(m, packed);
    archive.insert(archive.end(), bytes.begin(), bytes.end());
  }
  archive.push_back(0);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    *error = path + ": cannot create: " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(archive.data(), 1, archive.size(), f) == archive.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    *error = path + ": write failed";
    return false;
  }
  return true;
}

}  // namespace lha
