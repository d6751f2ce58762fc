#include "dist_build.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <utility>

#include "format/crc16.h"
#include "format/entry.h"
#include "format/header.h"
#include "format/little_endian.h"
#include "format/lzh_encoder.h"
#include "engine/payload_reader.h"
#include "format/product_form.h"
#include "manifest.h"
#include "pack.h"
#include "pack_pool.h"
#include "source_walk.h"
#include "target_paths.h"
#include "work_file.h"

namespace mkdist {

namespace {

constexpr uint64_t kMaxFormatSize = 0xFFFFFFFFu;  // every size field is a u32
constexpr size_t kMaxFaultsShown = 50;

[[noreturn]] void FailWithAll(const std::vector<std::string>& faults) {
  std::string message;
  for (size_t i = 0; i < faults.size() && i < kMaxFaultsShown; ++i) message += (i ? "\n" : "") + faults[i];
  if (faults.size() > kMaxFaultsShown) {
    message += "\n... and " + std::to_string(faults.size() - kMaxFaultsShown) + " more";
  }
  Fail(message);
}

// Reads exactly length bytes of fd into out; false on a short read, with
// errno 0 when the file simply ended early.
bool ReadFully(int fd, uint8_t* out, uint64_t length) {
  while (length > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(length, 1u << 30));
    const ssize_t got = read(fd, out, want);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) errno = 0;
    if (got <= 0) return false;
    out += got;
    length -= static_cast<uint64_t>(got);
  }
  return true;
}

[[noreturn]] void FailShortRead(const std::string& shown) {
  FailFile(shown, errno == 0 ? std::string("file shortened while the build ran") : "read error: " + ErrnoText());
}

struct OpenFile {
  explicit OpenFile(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd < 0) FailFile(Printable(path), "cannot open: " + ErrnoText());
  }
  ~OpenFile() { close(fd); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd;
};

// ------------------------------------------------------------ the output

// A file written under a temporary name and renamed into place on Commit,
// so a failed build never leaves a half-written installer behind. The
// temporary file is created new (work_file.h): nothing already standing
// beside the output, a link least of all, is written through.
class TempOutput {
 public:
  explicit TempOutput(std::string finalPath) : final_(std::move(finalPath)) {
    const int fd = CreateWorkFile(final_, &temp_);
    if (fd < 0) FailFile(final_, "cannot create a temporary file beside it: " + ErrnoText());
    file_ = fdopen(fd, "w+b");
    if (!file_) {
      const std::string why = ErrnoText();
      close(fd);
      DropWorkFile(temp_);
      FailFile(final_, "cannot create a temporary file beside it: " + why);
    }
  }
  ~TempOutput() {
    if (file_) {
      std::fclose(file_);
      DropWorkFile(temp_);
    }
  }
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  FILE* file() const { return file_; }
  const std::string& path() const { return final_; }

  void Write(const void* bytes, size_t length) {
    if (length && std::fwrite(bytes, 1, length, file_) != length) FailFile(final_, "write error: " + ErrnoText());
  }
  void Seek(uint64_t offset) {
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) FailFile(final_, "seek error: " + ErrnoText());
  }
  void WriteAt(uint64_t offset, const void* bytes, size_t length) {
    Seek(offset);
    Write(bytes, length);
  }
  // The temporary file stays open; the caller reads it back.
  // Back to the end after a WriteAt.
  void SeekEnd() {
    if (fseeko(file_, 0, SEEK_END) != 0) FailFile(final_, "seek error: " + ErrnoText());
  }
  uint64_t Tell() const { return static_cast<uint64_t>(ftello(file_)); }
  void Rewind() {
    if (std::fflush(file_) != 0 || fseeko(file_, 0, SEEK_SET) != 0) FailFile(final_, "write error: " + ErrnoText());
  }
  void Commit() {
    const bool failed = std::fflush(file_) != 0 || std::ferror(file_);
    std::fclose(file_);
    file_ = nullptr;
    if (failed || std::rename(temp_.c_str(), final_.c_str()) != 0) {
      const std::string why = ErrnoText();
      DropWorkFile(temp_);
      FailFile(final_, "cannot write: " + why);
    }
    UntrackWorkFile(temp_);
  }
  // Drops the temporary file.
  void Discard() {
    std::fclose(file_);
    file_ = nullptr;
    DropWorkFile(temp_);
  }

 private:
  std::string final_;
  std::string temp_;
  FILE* file_ = nullptr;
};

// A header text, converted to the code page the installer shows it in.
void PutText(const CodePage& codePage, const std::string& text, const char* option,
             char (&field)[inst::kHeaderTextSize], std::vector<std::string>* faults) {
  std::string converted, why;
  if (!codePage.FromUtf8(text, &converted, &why)) {
    faults->push_back(std::string(option) + " '" + Printable(text) + "': " + why);
    return;
  }
  if (converted.size() >= inst::kHeaderTextSize) {
    faults->push_back(std::string(option) + ": '" + Printable(text) + "' is longer than " +
                      std::to_string(inst::kHeaderTextSize - 1) + " characters");
    return;
  }
  std::memset(field, 0, sizeof field);
  std::memcpy(field, converted.data(), converted.size());
}

// The stub must be a PE image, and must not carry a distribution already:
// the installer takes the first header it finds.
void CheckStub(const std::string& path, const std::vector<uint8_t>& stub) {
  const size_t size = stub.size();
  bool isPe = size >= 0x40 && stub[0] == 'M' && stub[1] == 'Z';
  if (isPe) {
    const uint32_t peAt = inst::GetU32(stub.data() + 0x3C);
    isPe = peAt <= size - 4 && !std::memcmp(stub.data() + peAt, "PE\0\0", 4);
  }
  if (!isPe) FailFile(path, "the stub is not a PE executable (no MZ and PE signatures)");
  uint8_t signature[inst::kSignatureSize];
  inst::MakeDistributionSignature(signature);
  for (size_t at = inst::kHeaderAlignment; at + inst::kSignatureSize <= size; at += inst::kHeaderAlignment) {
    if (!std::memcmp(stub.data() + at, signature, sizeof signature)) {
      FailFile(path, "the stub already carries a distribution at offset " + std::to_string(at));
    }
  }
}

uint16_t CrcOf(const uint8_t* table, const void* bytes, size_t length) {
  return inst::Crc16Update(table, 0, bytes, length);
}

struct CrcTable {
  CrcTable() : table(inst::MakeCrc16Table()) {
    if (!table) Fail("out of memory");
  }
  ~CrcTable() { std::free(table); }
  CrcTable(const CrcTable&) = delete;
  CrcTable& operator=(const CrcTable&) = delete;
  uint8_t* table;
};

// The C stat form of the Windows runtime: read for all, write for all when
// the owner may write; 0x81B6 for an ordinary writable file.
uint16_t FileModeOf(mode_t mode) {
  uint16_t word = 0x8124;
  if (mode & S_IWUSR) word |= 0x92;
  return word;
}

// Clamped to SOURCE_DATE_EPOCH when it is set, as reproducible builds expect.
uint32_t FileTimeOf(const struct stat& info, const std::optional<uint32_t>& clamp) {
  uint32_t time;
  if (info.st_mtime <= 0) {
    time = 0;
  } else if (static_cast<uint64_t>(info.st_mtime) > kMaxFormatSize) {
    time = static_cast<uint32_t>(kMaxFormatSize);
  } else {
    time = static_cast<uint32_t>(info.st_mtime);
  }
  return clamp && time > *clamp ? *clamp : time;
}

// Reads, checks and packs one entry. Runs on worker threads: touches only
// *out, the file, the encoder record of this worker and the shared read-only
// CRC table.
void PrepareEntry(const PlannedEntry& planned, const BuildOptions& options, const uint8_t* crcTable,
                  inst::LzhDecoder* encoder, PreparedEntry* out) {
  inst::EntryRecord& entry = out->entry;
  entry.FolderIndex = static_cast<uint32_t>(planned.folder);
  std::memcpy(entry.EntryName, planned.name.data(), planned.name.size());
  entry.EntryName[planned.name.size()] = '\0';
  if (planned.isDelete) {
    entry.Method = inst::kMethodDelete;
    entry.FileMode = inst::kModeRegularFile;
  } else if (planned.sourceSize > options.streamAbove || planned.sourceSize > options.packLimit) {
    out->streamed = true;  // the writer packs or copies it in pieces
    return;
  } else {
    const std::string shown = Printable(planned.source);
    OpenFile file(planned.source);
    struct stat info;
    if (fstat(file.fd, &info) != 0) FailFile(shown, "cannot stat: " + ErrnoText());
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size != planned.sourceSize) FailFile(shown, "changed size while the build ran");
    out->contents.reset(new uint8_t[size ? size : 1]);
    if (!ReadFully(file.fd, out->contents.get(), size)) FailShortRead(shown);
    entry.FileTime = FileTimeOf(info, options.sourceDateEpoch);
    entry.FileMode = FileModeOf(info.st_mode);
    entry.UnpackedSize = static_cast<uint32_t>(size);
    entry.ContentCrc = size == 0 ? 0 : CrcOf(crcTable, out->contents.get(), size);
    size_t packed = 0;
    if (!planned.forceStore && size > 1 && size <= options.packLimit) {
      // One byte less than the file: a stream that fills it exactly is no gain.
      out->packed.reset(new uint8_t[size - 1]);
      packed = PackLh5(encoder, out->contents.get(), size, out->packed.get(), size - 1);
      if (packed == 0) out->packed.reset();
    }
    entry.Method = packed ? inst::kMethodPacked : inst::kMethodStored;
    entry.PackedSize = static_cast<uint32_t>(packed ? packed : size);
  }
  entry.PackedCrc = CrcOf(crcTable, out->stored(), entry.PackedSize);
  out->recordLength = inst::EncodeEntryRecord(entry, out->record, sizeof out->record);
  if (out->recordLength == 0) Fail(planned.shown + ": the entry record cannot be encoded");
}

// Hands the packed stream of a file to the payload as the encoder makes it,
// with its CRC and length. Refuses once the stream would be as long as the
// file (no gain: the file is stored instead), or when the payload cannot be
// written (the fault is kept for the writer to report).
struct PayloadSink {
  TempOutput* payload = nullptr;
  const uint8_t* crcTable = nullptr;
  uint64_t limit = 0;  // the stream must stay at most this long
  uint64_t written = 0;
  uint16_t crc = 0;
  std::string fault;

  static bool Write(void* context, const uint8_t* bytes, size_t length) {
    PayloadSink* self = static_cast<PayloadSink*>(context);
    if (self->written + length > self->limit) return false;
    try {
      self->payload->Write(bytes, length);
    } catch (const ToolError& error) {
      self->fault = error.message;
      return false;
    }
    self->crc = inst::Crc16Update(self->crcTable, self->crc, bytes, length);
    self->written += length;
    return true;
  }
};

// Reads `size` bytes of fd in pieces, handing each to use; fails naming the
// file on a short read.
template <typename Use>
void ReadPieces(int fd, uint64_t size, const std::string& shown, Use use) {
  constexpr size_t kPiece = 1u << 20;
  std::unique_ptr<uint8_t[]> piece(new uint8_t[kPiece]);
  for (uint64_t left = size; left > 0;) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(left, kPiece));
    if (!ReadFully(fd, piece.get(), take)) FailShortRead(shown);
    use(piece.get(), take);
    left -= take;
  }
}

// Writes a large file's entry in pieces, so memory does not grow with the
// file: a record with the sizes known so far goes first, the file is packed
// (or copied, when it is to be stored or packing gains nothing) behind it,
// and the record is written again with the sizes and checksums. The packed
// stream is the one PrepareEntry would make from the whole file.
void StreamEntry(const PlannedEntry& planned, const BuildOptions& options, const uint8_t* crcTable,
                 inst::LzhDecoder* encoder, TempOutput* payload, PreparedEntry* out) {
  const std::string shown = Printable(planned.source);
  OpenFile file(planned.source);
  struct stat info;
  if (fstat(file.fd, &info) != 0) FailFile(shown, "cannot stat: " + ErrnoText());
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  if (size != planned.sourceSize) FailFile(shown, "changed size while the build ran");
  inst::EntryRecord& entry = out->entry;
  entry.FolderIndex = static_cast<uint32_t>(planned.folder);
  std::memcpy(entry.EntryName, planned.name.data(), planned.name.size());
  entry.EntryName[planned.name.size()] = '\0';
  entry.FileTime = FileTimeOf(info, options.sourceDateEpoch);
  entry.FileMode = FileModeOf(info.st_mode);
  entry.UnpackedSize = static_cast<uint32_t>(size);
  entry.PackedSize = static_cast<uint32_t>(size);
  entry.Method = inst::kMethodStored;
  out->recordLength = inst::EncodeEntryRecord(entry, out->record, sizeof out->record);
  if (out->recordLength == 0) Fail(planned.shown + ": the entry record cannot be encoded");
  const uint64_t recordAt = payload->Tell();
  payload->Write(out->record, out->recordLength);

  uint16_t contentCrc = 0;
  bool packed = false;
  if (!planned.forceStore && size > 1 && size <= options.packLimit) {
    PayloadSink sink;
    sink.payload = payload;
    sink.crcTable = crcTable;
    sink.limit = size - 1;
    int32_t result = inst::BeginEncode(encoder, inst::LzhSink{&sink, &PayloadSink::Write});
    ReadPieces(file.fd, size, shown, [&](const uint8_t* piece, size_t length) {
      contentCrc = inst::Crc16Update(crcTable, contentCrc, piece, length);
      if (result == 1) result = inst::EncodeMore(encoder, piece, length);
    });
    if (result == 1) result = inst::FinishEncode(encoder);
    if (!sink.fault.empty()) Fail(sink.fault);
    if (result == 1) {
      packed = true;
      entry.Method = inst::kMethodPacked;
      entry.PackedSize = static_cast<uint32_t>(sink.written);
      entry.PackedCrc = sink.crc;
    } else if (result != inst::kLzhEncodeSinkRefused) {
      Fail(result == inst::kLzhNoMemory ? "out of memory while packing" : shown + ": cannot be packed");
    } else {
      // No gain: store it over what was written, which is shorter.
      payload->Seek(recordAt + out->recordLength);
      if (lseek(file.fd, 0, SEEK_SET) != 0) FailFile(shown, "cannot seek: " + ErrnoText());
    }
  }
  if (!packed) {
    uint16_t crc = 0;
    ReadPieces(file.fd, size, shown, [&](const uint8_t* piece, size_t length) {
      crc = inst::Crc16Update(crcTable, crc, piece, length);
      payload->Write(piece, length);
    });
    contentCrc = crc;
    entry.PackedCrc = crc;
  }
  entry.ContentCrc = size ? contentCrc : 0;
  if (size == 0) entry.PackedCrc = 0;
  out->recordLength = inst::EncodeEntryRecord(entry, out->record, sizeof out->record);
  payload->WriteAt(recordAt, out->record, out->recordLength);
  payload->SeekEnd();
}

// A bar on stderr: entries and bytes written so far, redrawn at most ten
// times a second, erased at the end.
class BuildProgress {
 public:
  BuildProgress(bool on, size_t entries, uint64_t bytes) : on_(on), entries_(entries), bytes_(bytes) {}
  ~BuildProgress() {
    if (on_ && drawn_) std::fprintf(stderr, "\r\033[K");
  }
  void Step(size_t done, uint64_t bytes, const std::string& name) {
    if (!on_) return;
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - last_ < std::chrono::milliseconds(100) && done < entries_) return;
    last_ = now;
    drawn_ = true;
    const double part = bytes_ ? static_cast<double>(bytes) / static_cast<double>(bytes_) : 1.0;
    const int filled = static_cast<int>(part * 30);
    std::string shown = Printable(name);
    if (shown.size() > 30) shown = "..." + shown.substr(shown.size() - 27);
    std::fprintf(stderr, "\r\033[K[%-30s] %3d%% %zu/%zu %s", std::string(static_cast<size_t>(filled), '#').c_str(),
                 static_cast<int>(part * 100), done, entries_, shown.c_str());
    std::fflush(stderr);
  }

 private:
  bool on_;
  size_t entries_;
  uint64_t bytes_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_;
};

// True when the file at path begins with a distribution header: a volume
// of a set this tool (or another) wrote.
bool IsVolumeFile(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  uint8_t start[inst::kSignatureSize];
  const bool read = std::fread(start, 1, sizeof start, file) == sizeof start;
  std::fclose(file);
  uint8_t signature[inst::kSignatureSize];
  inst::MakeDistributionSignature(signature);
  return read && !std::memcmp(start, signature, sizeof signature);
}

// Checks the planned names the way the installer will meet them (below the
// folders the description proposes), converts them to the code page, and
// collects every fault.
void CheckNames(const CodePage& codePage, const std::vector<uint8_t>& descriptionForm, std::vector<PlannedEntry>* plan,
                std::vector<std::string>* faults) {
  const TargetPathLimits limits = InstallerPathLimits(descriptionForm, codePage);
  EntryCollisions collisions;
  for (PlannedEntry& entry : *plan) {
    const std::string where = entry.source.empty() ? entry.shown : Printable(entry.source);
    std::u32string text;
    if (!DecodeUtf8(entry.name, &text)) {
      faults->push_back(where + ": the name is not valid UTF-8");
      continue;
    }
    std::string converted, why;
    if (!codePage.FromUtf8(entry.name, &converted, &why)) {
      faults->push_back(where + ": " + why);
      continue;
    }
    std::string fault = EntryNameFault(converted, text);
    if (!fault.empty()) {
      faults->push_back(where + ": " + fault);
      continue;
    }
    if (converted.size() > inst::kMaxEntryNameLength) {
      faults->push_back(where + ": name too long for a record (" + std::to_string(converted.size()) +
                        " characters, at most " + std::to_string(inst::kMaxEntryNameLength) + ")");
      continue;
    }
    fault = limits.Fault(entry.folder, converted.size());
    if (!fault.empty()) {
      faults->push_back(where + ": " + fault);
      continue;
    }
    if (!entry.isDelete) {
      fault = collisions.Add(entry.folder, text, Printable(entry.name));
      if (!fault.empty()) {
        faults->push_back(where + ": " + fault);
        continue;
      }
    }
    entry.name = converted;
  }
}

// The product description's entry, ready to write: packed when that makes
// it smaller, stored otherwise, with no time of its own.
PreparedEntry DescriptionEntry(const std::vector<uint8_t>& form, const uint8_t* crcTable, inst::LzhDecoder* encoder) {
  if (form.size() > inst::kMaxProductFormLength) Fail("the product description is too large");
  PreparedEntry out;
  inst::EntryRecord& entry = out.entry;
  entry.FolderIndex = inst::kDescriptionFolderIndex;
  std::memcpy(entry.EntryName, inst::kDescriptionEntryName, sizeof inst::kDescriptionEntryName);
  entry.FileMode = inst::kModeRegularFile;
  entry.UnpackedSize = static_cast<uint32_t>(form.size());
  entry.ContentCrc = form.empty() ? 0 : CrcOf(crcTable, form.data(), form.size());
  out.contents.reset(new uint8_t[form.size()]);
  std::memcpy(out.contents.get(), form.data(), form.size());
  out.packed.reset(new uint8_t[form.size()]);
  const size_t packed = PackLh5(encoder, form.data(), form.size(), out.packed.get(), form.size() - 1);
  if (packed == 0) out.packed.reset();
  entry.Method = packed ? inst::kMethodPacked : inst::kMethodStored;
  entry.PackedSize = static_cast<uint32_t>(packed ? packed : form.size());
  entry.PackedCrc = CrcOf(crcTable, out.stored(), entry.PackedSize);
  out.recordLength = inst::EncodeEntryRecord(entry, out.record, sizeof out.record);
  if (out.recordLength == 0) Fail("the product description's record cannot be encoded");
  return out;
}

}  // namespace

// ------------------------------------------------------------- planning

std::vector<PlannedEntry> PlanEntries(const BuildOptions& options, std::vector<std::string>* warnings) {
  std::vector<FolderArg> sorted = options.folders;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const FolderArg& a, const FolderArg& b) { return a.index < b.index; });
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].index == sorted[i - 1].index) Misuse("--folder " + std::to_string(sorted[i].index) + " given twice");
  }

  WalkRules rules;
  rules.excludes = options.excludes;
  if (!options.output.empty()) AddOutputSkips(options.output, &rules);
  std::vector<std::string> faults;

  // Walked files by (folder, name); the flag marks those the manifest placed.
  std::vector<std::pair<int, WalkedFile>> walked;
  std::map<std::pair<int, std::string>, std::pair<size_t, bool>> byName;
  for (const FolderArg& folder : sorted) {
    WalkResult result;
    WalkSource(folder.dir, folder.index, rules, &result);
    warnings->insert(warnings->end(), result.warnings.begin(), result.warnings.end());
    faults.insert(faults.end(), result.faults.begin(), result.faults.end());
    for (WalkedFile& file : result.files) {
      byName[{folder.index, file.name}] = {walked.size(), false};
      walked.emplace_back(folder.index, std::move(file));
    }
  }

  std::vector<PlannedEntry> plan;
  if (!options.manifest.empty()) {
    std::map<std::pair<int, std::string>, int> seen;  // -> manifest line
    for (const ManifestLine& line : ReadManifest(options.manifest)) {
      const std::string where = options.manifest + ":" + std::to_string(line.lineNumber);
      auto [previous, fresh] = seen.emplace(std::make_pair(line.folder, line.name), line.lineNumber);
      if (!fresh) {
        Fail(where + ": '" + Printable(line.name) + "' of folder " + std::to_string(line.folder) +
             " already listed on line " + std::to_string(previous->second));
      }
      PlannedEntry entry;
      entry.folder = line.folder;
      entry.name = line.name;
      entry.shown = where + ": '" + Printable(line.name) + "'";
      if (line.kind == ManifestKind::kDelete) {
        entry.isDelete = true;
      } else {
        auto found = byName.find({line.folder, line.name});
        if (found == byName.end()) {
          Fail(where + ": no file '" + Printable(line.name) + "' in source folder " + std::to_string(line.folder));
        }
        found->second.second = true;
        entry.source = walked[found->second.first].second.source;
        entry.sourceSize = walked[found->second.first].second.size;
        entry.forceStore = line.kind == ManifestKind::kStore;
      }
      plan.push_back(std::move(entry));
    }
  }
  for (const auto& [folder, file] : walked) {
    if (byName[{folder, file.name}].second) continue;
    PlannedEntry entry;
    entry.folder = folder;
    entry.name = file.name;
    entry.shown = Printable(file.source);
    entry.source = file.source;
    entry.sourceSize = file.size;
    plan.push_back(std::move(entry));
  }

  // The whole tree must fit the header's 32-bit totals; name the file that
  // passes the limit.
  uint64_t total = 0;
  for (const PlannedEntry& entry : plan) {
    total += entry.sourceSize;
    if (total > kMaxFormatSize && entry.sourceSize <= kMaxFormatSize) {
      faults.push_back(entry.shown + ": the distribution grows larger than the format holds (" +
                       std::to_string(total) + " bytes so far, at most " + std::to_string(kMaxFormatSize) + " in all)");
      break;
    }
  }
  const CodePage fallback("1252");
  CheckNames(options.codePage ? *options.codePage : fallback, options.descriptionForm, &plan, &faults);
  if (!faults.empty()) FailWithAll(faults);
  PurgedNameRepeats repeats(InstallerPurgeMask(options.descriptionForm));
  for (const PlannedEntry& entry : plan) {
    if (entry.isDelete) continue;
    const std::string warning = repeats.Add(entry.folder, entry.name, entry.shown);
    if (!warning.empty()) warnings->push_back(warning);
  }
  return plan;
}

std::string VolumePath(const std::string& installerPath, int number) {
  const size_t slash = installerPath.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : installerPath.substr(0, slash + 1);
  // The installer's own rule, "X:\setup.%03d", without its drive and root.
  char name[32];
  inst::MakeVolumeName('A', number, name, sizeof name);
  return dir + (name + 3);
}

// ------------------------------------------------------------- building

BuildSummary BuildDistribution(const BuildOptions& options) {
  const CodePage fallback("1252");
  const CodePage& codePage = options.codePage ? *options.codePage : fallback;
  std::vector<std::string> faults;
  inst::DistributionHeader header{};
  PutText(codePage, options.productName, "--product", header.ProductName, &faults);
  PutText(codePage, options.productVersion, "--version", header.ProductVersion, &faults);
  PutText(codePage, options.productPlatform, "--platform", header.ProductPlatform, &faults);
  PutText(codePage, options.boardFamily, "--board", header.BoardFamily, &faults);
  PutText(codePage, options.javaRuntimeText, "--java", header.JavaRuntimeText, &faults);
  if (!faults.empty()) FailWithAll(faults);
  header.BuildTime = options.buildTime;
  header.Reserved252 = 0;
  header.Reserved272 = 0xFFFFFFFFu;
  header.VolumeNumber = options.volumeSize ? 0 : inst::kSingleFileVolume;
  if (options.volumeSize && options.volumeSize <= inst::kHeaderSize) {
    Misuse("--volume-size " + std::to_string(options.volumeSize) + ": a volume must hold more than its " +
           std::to_string(inst::kHeaderSize) + "-byte header copy");
  }

  const std::vector<uint8_t> stub = ReadWholeFile(options.stub);
  CheckStub(options.stub, stub);
  std::vector<std::string> warnings;
  const std::vector<PlannedEntry> plan = PlanEntries(options, &warnings);
  if (!options.quiet) {
    for (const std::string& warning : warnings) std::fprintf(stderr, "mkdist build: warning: %s\n", warning.c_str());
  }
  if (plan.size() > kMaxFormatSize) Fail("too many entries");

  BuildSummary summary;
  summary.headerOffset = (stub.size() + inst::kHeaderAlignment - 1) / inst::kHeaderAlignment * inst::kHeaderAlignment;

  TempOutput installer(options.output);
  installer.Write(stub.data(), stub.size());
  const std::vector<uint8_t> padding(summary.headerOffset - stub.size() + inst::kHeaderSize, 0);
  installer.Write(padding.data(), padding.size());  // zero padding and the header's place

  // The payload goes behind the header, or to a scratch file that is cut
  // into volumes once the header is known.
  std::unique_ptr<TempOutput> scratch;
  if (options.volumeSize) scratch = std::make_unique<TempOutput>(options.output + ".payload");
  TempOutput& payload = scratch ? *scratch : installer;

  CrcTable crc;
  {
    // The CRC's wide tables are built on first use of a long buffer; build
    // them here, before the workers share them.
    const uint8_t warm[128] = {};
    CrcOf(crc.table, warm, sizeof warm);
  }
  uint64_t totalUnpacked = 0, totalPacked = 0, totalRecords = 0, plannedBytes = 0;
  uint64_t folderFiles[inst::kHeaderFolderCount] = {}, folderUnpacked[inst::kHeaderFolderCount] = {};
  for (const PlannedEntry& entry : plan) plannedBytes += entry.sourceSize;

  // Workers prepare entries ahead of the writer, which takes them in plan
  // order; the first fault in plan order is the one reported.
  auto cost = [&](size_t i) -> uint64_t {
    const uint64_t size = plan[i].sourceSize;
    // Contents and packed stream; the writer streams the large ones itself.
    return size > options.streamAbove || size > options.packLimit ? 0 : 2 * size;
  };
  PackPool pool(plan.size(), options.jobs, options.memoryBudget, cost,
                [&](size_t i, inst::LzhDecoder* encoder, PreparedEntry* out) {
                  PrepareEntry(plan[i], options, crc.table, encoder, out);
                });
  // The writer's own encoder, for the large files it packs in pieces.
  struct WriterEncoder {
    ~WriterEncoder() { inst::DestroyDecoder(&record); }
    inst::LzhDecoder* record = nullptr;
  } writerEncoder;
  if (inst::CreateDecoder(&writerEncoder.record) != inst::kLzhOk) Fail("out of memory for the encoder");
  // The description goes first, so the installer reads it before its first
  // page; it counts in the payload's totals, in no folder's.
  if (!options.descriptionForm.empty()) {
    const PreparedEntry description = DescriptionEntry(options.descriptionForm, crc.table, writerEncoder.record);
    payload.Write(description.record, description.recordLength);
    payload.Write(description.stored(), description.entry.PackedSize);
    totalPacked += description.entry.PackedSize;
    totalRecords += description.recordLength;
    header.DescriptionEntry = inst::kDescriptionInEntry0;
  }
  BuildProgress progress(options.progress, plan.size(), plannedBytes);
  uint64_t bytesDone = 0;
  for (size_t i = 0; i < plan.size(); ++i) {
    const PlannedEntry& planned = plan[i];
    PreparedEntry& prepared = pool.Take(i);
    if (!prepared.fault.empty()) Fail(prepared.fault);
    if (prepared.streamed) {
      StreamEntry(planned, options, crc.table, writerEncoder.record, &payload, &prepared);
    } else {
      payload.Write(prepared.record, prepared.recordLength);
      payload.Write(prepared.stored(), prepared.entry.PackedSize);
    }
    const inst::EntryRecord& entry = prepared.entry;
    if (entry.Method == inst::kMethodPacked) ++summary.packedEntries;
    totalUnpacked += entry.UnpackedSize;
    totalPacked += entry.PackedSize;
    totalRecords += prepared.recordLength;
    folderFiles[planned.folder] += 1;
    folderUnpacked[planned.folder] += entry.UnpackedSize;
    if (totalUnpacked > kMaxFormatSize || totalPacked > kMaxFormatSize || totalRecords > kMaxFormatSize) {
      FailFile(planned.shown, "the distribution grows larger than the format holds (4 GiB - 1 bytes in all)");
    }
    if (options.verbose) {
      static const char* const kMethods[] = {"stored", "packed", "delete"};
      std::printf("%-6s %2u %11u -> %11u  %s\n", kMethods[entry.Method <= 2 ? entry.Method : 1], entry.FolderIndex,
                  entry.UnpackedSize, entry.PackedSize, Printable(planned.source.empty() ? planned.name : planned.source).c_str());
    }
    bytesDone += planned.sourceSize;
    progress.Step(i + 1, bytesDone, planned.source);
    pool.Release(i);  // frees the contents at once
  }

  header.FileCount = static_cast<uint32_t>(plan.size() + (options.descriptionForm.empty() ? 0 : 1));
  header.TotalUnpackedSize = static_cast<uint32_t>(totalUnpacked);
  header.TotalPackedSize = static_cast<uint32_t>(totalPacked);
  header.TotalRecordSize = static_cast<uint32_t>(totalRecords);
  for (int i = 0; i < inst::kHeaderFolderCount; ++i) {
    header.FolderFileCount[i] = static_cast<uint32_t>(folderFiles[i]);
    header.FolderUnpackedSize[i] = static_cast<uint32_t>(folderUnpacked[i]);
  }
  summary.files = header.FileCount;
  summary.unpackedBytes = totalUnpacked;
  summary.payloadBytes = totalPacked + totalRecords;

  uint8_t bytes[inst::kHeaderSize];
  inst::EncodeHeader(header, bytes);
  installer.WriteAt(summary.headerOffset, bytes, sizeof bytes);

  if (scratch) {
    // Each volume: a header copy carrying its own number, then the next
    // piece of the payload. An empty payload still gets volume 1.
    scratch->Rewind();
    const uint64_t piece = options.volumeSize - inst::kHeaderSize;
    const size_t bufferSize = static_cast<size_t>(std::min<uint64_t>(piece, 1 << 20));
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bufferSize]);  // every byte is read into before use
    uint64_t left = summary.payloadBytes;
    do {
      ++summary.volumes;
      inst::DistributionHeader copy = header;
      copy.VolumeNumber = summary.volumes;
      uint8_t copyBytes[inst::kHeaderSize];
      inst::EncodeHeader(copy, copyBytes);
      TempOutput volume(VolumePath(options.output, summary.volumes));
      volume.Write(copyBytes, sizeof copyBytes);
      uint64_t take = std::min(left, piece);
      left -= take;
      while (take > 0) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(take, bufferSize));
        if (std::fread(buffer.get(), 1, chunk, scratch->file()) != chunk) FailFile(scratch->path(), "read error");
        volume.Write(buffer.get(), chunk);
        take -= chunk;
      }
      volume.Commit();
    } while (left > 0);
    scratch->Discard();
    // Volumes of an earlier, larger build of the same set would be taken
    // for part of this one: remove them.
    for (int number = summary.volumes + 1;; ++number) {
      const std::string stale = VolumePath(options.output, number);
      if (!IsVolumeFile(stale)) break;
      if (std::remove(stale.c_str()) != 0) FailFile(stale, "cannot remove a stale volume: " + ErrnoText());
      ++summary.staleVolumesRemoved;
    }
  }
  installer.Commit();
  return summary;
}

}  // namespace mkdist
