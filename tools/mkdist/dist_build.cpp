#include "dist_build.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <thread>
#include <utility>

#include "archive/crc16.h"
#include "archive/entry.h"
#include "archive/header.h"
#include "archive/little_endian.h"
#include "archive/payload_reader.h"
#include "manifest.h"
#include "pack.h"

namespace mkdist {

namespace {

constexpr uint64_t kMaxFormatSize = 0xFFFFFFFFu;  // every size field is a u32

// ---------------------------------------------------------------- the walk

struct WalkedFile {
  std::string name;  // record form
  std::string source;
  uint64_t size;
};

void Walk(const std::string& dir, const std::string& prefix, std::vector<WalkedFile>* out) {
  DIR* handle = opendir(dir.c_str());
  if (!handle) FailFile(dir, "cannot list folder: " + ErrnoText());
  std::vector<std::string> names;
  while (const dirent* item = readdir(handle)) {
    if (!std::strcmp(item->d_name, ".") || !std::strcmp(item->d_name, "..")) continue;
    names.emplace_back(item->d_name);
  }
  closedir(handle);
  std::sort(names.begin(), names.end());  // byte order: the same on every machine
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    if (name.find('\\') != std::string::npos) FailFile(path, "a file name with a backslash cannot be an entry name");
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) FailFile(path, "cannot stat: " + ErrnoText());
    if (S_ISLNK(info.st_mode)) {
      // A link to a file stands for the file; links to folders are not
      // followed, so a walk always ends.
      if (stat(path.c_str(), &info) != 0) FailFile(path, "broken symbolic link");
      if (S_ISDIR(info.st_mode)) FailFile(path, "symbolic link to a folder (not followed)");
    }
    const std::string entryName = prefix.empty() ? name : prefix + "\\" + name;
    if (S_ISDIR(info.st_mode)) {
      Walk(path, entryName, out);
    } else if (S_ISREG(info.st_mode)) {
      out->push_back({entryName, path, static_cast<uint64_t>(info.st_size)});
    } else {
      FailFile(path, "neither a regular file nor a folder");
    }
  }
}

std::vector<WalkedFile> WalkFolder(const FolderArg& folder) {
  struct stat info;
  if (stat(folder.dir.c_str(), &info) != 0) FailFile(folder.dir, "source folder " + std::to_string(folder.index) + " missing: " + ErrnoText());
  if (!S_ISDIR(info.st_mode)) FailFile(folder.dir, "source folder " + std::to_string(folder.index) + " is not a folder");
  std::vector<WalkedFile> files;
  Walk(folder.dir, "", &files);
  return files;
}

void CheckEntryName(const std::string& name, const std::string& where) {
  if (name.size() > inst::kMaxEntryNameLength) {
    FailFile(where, "name too long for a record (" + std::to_string(name.size()) + " characters, at most " +
                        std::to_string(inst::kMaxEntryNameLength) + ")");
  }
  if (!inst::IsSafeEntryName(name.c_str())) {
    FailFile(where, "entry name '" + name + "' is not allowed (a part that is empty, ends in a dot or blank, or names a device, or a ':')");
  }
}

// ------------------------------------------------------------ the output

// A file written under a temporary name and renamed into place on Commit,
// so a failed build never leaves a half-written installer behind.
class TempOutput {
 public:
  explicit TempOutput(std::string finalPath) : final_(std::move(finalPath)), temp_(final_ + ".mkdist-tmp") {
    file_ = std::fopen(temp_.c_str(), "w+b");
    if (!file_) FailFile(temp_, "cannot create: " + ErrnoText());
  }
  ~TempOutput() {
    if (file_) {
      std::fclose(file_);
      std::remove(temp_.c_str());
    }
  }
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  FILE* file() const { return file_; }
  const std::string& path() const { return final_; }

  void Write(const void* bytes, size_t length) {
    if (length && std::fwrite(bytes, 1, length, file_) != length) FailFile(final_, "write error: " + ErrnoText());
  }
  void WriteAt(uint64_t offset, const void* bytes, size_t length) {
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) FailFile(final_, "seek error: " + ErrnoText());
    Write(bytes, length);
  }
  // The temporary file stays open; the caller reads it back.
  void Rewind() {
    if (std::fflush(file_) != 0 || fseeko(file_, 0, SEEK_SET) != 0) FailFile(final_, "write error: " + ErrnoText());
  }
  void Commit() {
    const bool failed = std::fflush(file_) != 0 || std::ferror(file_);
    std::fclose(file_);
    file_ = nullptr;
    if (failed || std::rename(temp_.c_str(), final_.c_str()) != 0) {
      const std::string why = ErrnoText();
      std::remove(temp_.c_str());
      FailFile(final_, "cannot write: " + why);
    }
  }
  // Drops the temporary file.
  void Discard() {
    std::fclose(file_);
    file_ = nullptr;
    std::remove(temp_.c_str());
  }

 private:
  std::string final_;
  std::string temp_;
  FILE* file_ = nullptr;
};

void PutText(const std::string& text, const char* option, char (&field)[inst::kHeaderTextSize]) {
  if (text.size() >= inst::kHeaderTextSize) {
    Fail(std::string(option) + ": '" + text + "' is longer than " + std::to_string(inst::kHeaderTextSize - 1) + " characters");
  }
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), text.size());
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

uint32_t FileTimeOf(const struct stat& info) {
  if (info.st_mtime <= 0) return 0;
  if (static_cast<uint64_t>(info.st_mtime) > kMaxFormatSize) return static_cast<uint32_t>(kMaxFormatSize);
  return static_cast<uint32_t>(info.st_mtime);
}

// A batch holds at most this many entries or (about) this many source bytes.
constexpr size_t kBatchEntries = 256;
constexpr uint64_t kBatchBytes = 64u << 20;

// One entry ready to be written: its record and the bytes behind it.
struct PreparedEntry {
  inst::EntryRecord entry{};
  uint8_t record[inst::kMaxRecordLength] = {};
  size_t recordLength = 0;
  std::vector<uint8_t> contents;  // the file
  std::vector<uint8_t> packed;    // its -lh5- stream, when that is what is stored
  std::string fault;              // set instead when the entry cannot be made

  const uint8_t* stored() const {
    return entry.Method == inst::kMethodPacked ? packed.data() : contents.data();
  }
};

// Reads, checks and packs one entry. Runs on worker threads: touches only
// *out, the file, and the shared read-only CRC table.
void PrepareEntry(const PlannedEntry& planned, const uint8_t* crcTable, PreparedEntry* out) {
  inst::EntryRecord& entry = out->entry;
  entry.FolderIndex = static_cast<uint32_t>(planned.folder);
  std::memcpy(entry.EntryName, planned.name.data(), planned.name.size());
  entry.EntryName[planned.name.size()] = '\0';
  if (planned.isDelete) {
    entry.Method = inst::kMethodDelete;
    entry.FileMode = inst::kModeRegularFile;
  } else {
    struct stat info;
    if (stat(planned.source.c_str(), &info) != 0) FailFile(planned.source, "cannot stat: " + ErrnoText());
    if (static_cast<uint64_t>(info.st_size) > kMaxFormatSize) {
      FailFile(planned.source, "file larger than a distribution holds (" + std::to_string(info.st_size) +
                                   " bytes, at most " + std::to_string(kMaxFormatSize) + ")");
    }
    out->contents = ReadWholeFile(planned.source);
    if (out->contents.size() > kMaxFormatSize) FailFile(planned.source, "file larger than a distribution holds");
    entry.FileTime = FileTimeOf(info);
    entry.FileMode = FileModeOf(info.st_mode);
    entry.UnpackedSize = static_cast<uint32_t>(out->contents.size());
    entry.ContentCrc = out->contents.empty() ? 0 : CrcOf(crcTable, out->contents.data(), out->contents.size());
    const bool pack = !planned.forceStore &&
                      PackLh5(out->contents.data(), out->contents.size(), out->contents.size(), &out->packed);
    entry.Method = pack ? inst::kMethodPacked : inst::kMethodStored;
    if (!pack) out->packed = std::vector<uint8_t>();
  }
  entry.PackedSize = static_cast<uint32_t>(entry.Method == inst::kMethodPacked ? out->packed.size() : out->contents.size());
  entry.PackedCrc = CrcOf(crcTable, out->stored(), entry.PackedSize);
  out->recordLength = inst::EncodeEntryRecord(entry, out->record, sizeof out->record);
  if (out->recordLength == 0) Fail(planned.name + ": the entry record cannot be encoded");
}

}  // namespace

// ------------------------------------------------------------- planning

std::vector<PlannedEntry> PlanEntries(const std::vector<FolderArg>& folders, const std::string& manifest) {
  std::vector<FolderArg> sorted = folders;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const FolderArg& a, const FolderArg& b) { return a.index < b.index; });
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].index == sorted[i - 1].index) Fail("--folder " + std::to_string(sorted[i].index) + " given twice");
  }

  // Walked files by (folder, name); the flag marks those the manifest placed.
  std::vector<std::pair<int, WalkedFile>> walked;
  std::map<std::pair<int, std::string>, std::pair<size_t, bool>> byName;
  for (const FolderArg& folder : sorted) {
    for (WalkedFile& file : WalkFolder(folder)) {
      CheckEntryName(file.name, file.source);
      byName[{folder.index, file.name}] = {walked.size(), false};
      walked.emplace_back(folder.index, std::move(file));
    }
  }

  std::vector<PlannedEntry> plan;
  if (!manifest.empty()) {
    std::map<std::pair<int, std::string>, int> seen;  // -> manifest line
    for (const ManifestLine& line : ReadManifest(manifest)) {
      const std::string where = manifest + ":" + std::to_string(line.lineNumber);
      CheckEntryName(line.name, where);
      auto [previous, fresh] = seen.emplace(std::make_pair(line.folder, line.name), line.lineNumber);
      if (!fresh) {
        Fail(where + ": '" + line.name + "' of folder " + std::to_string(line.folder) + " already listed on line " +
             std::to_string(previous->second));
      }
      PlannedEntry entry;
      entry.folder = line.folder;
      entry.name = line.name;
      if (line.kind == ManifestKind::kDelete) {
        entry.isDelete = true;
      } else {
        auto found = byName.find({line.folder, line.name});
        if (found == byName.end()) {
          Fail(where + ": no file '" + line.name + "' in source folder " + std::to_string(line.folder));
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
    entry.source = file.source;
    entry.sourceSize = file.size;
    plan.push_back(std::move(entry));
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
  inst::DistributionHeader header{};
  PutText(options.productName, "--product", header.ProductName);
  PutText(options.productVersion, "--version", header.ProductVersion);
  PutText(options.productPlatform, "--platform", header.ProductPlatform);
  PutText(options.boardFamily, "--board", header.BoardFamily);
  PutText(options.javaRuntimeText, "--java", header.JavaRuntimeText);
  header.BuildTime = options.buildTime;
  header.Reserved252 = 0;
  header.Reserved272 = 0xFFFFFFFFu;
  header.VolumeNumber = options.volumeSize ? 0 : inst::kSingleFileVolume;
  if (options.volumeSize && options.volumeSize <= inst::kHeaderSize) {
    Fail("--volume-size " + std::to_string(options.volumeSize) + ": a volume must hold more than its " +
         std::to_string(inst::kHeaderSize) + "-byte header copy");
  }

  const std::vector<uint8_t> stub = ReadWholeFile(options.stub);
  CheckStub(options.stub, stub);
  const std::vector<PlannedEntry> plan = PlanEntries(options.folders, options.manifest);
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
  uint64_t totalUnpacked = 0, totalPacked = 0, totalRecords = 0;
  uint64_t folderFiles[inst::kHeaderFolderCount] = {}, folderUnpacked[inst::kHeaderFolderCount] = {};

  // Entries are prepared (read, checked, packed) by workers a batch at a
  // time and written in plan order, so the output does not depend on the
  // number of workers; the first fault in plan order is the one reported.
  const size_t workers = std::max<size_t>(1, std::min<size_t>(options.jobs, plan.size()));
  size_t next = 0;
  while (next < plan.size()) {
    size_t batchEnd = next;
    uint64_t batchBytes = 0;
    while (batchEnd < plan.size() && batchEnd - next < kBatchEntries && batchBytes < kBatchBytes) {
      batchBytes += plan[batchEnd].sourceSize;
      ++batchEnd;
    }
    std::vector<PreparedEntry> batch(batchEnd - next);
    std::atomic<size_t> cursor{0};
    auto work = [&] {
      for (size_t i; (i = cursor.fetch_add(1)) < batch.size();) {
        try {
          PrepareEntry(plan[next + i], crc.table, &batch[i]);
        } catch (const ToolError& error) {
          batch[i].fault = error.message.empty() ? "fault" : error.message;
        } catch (const std::bad_alloc&) {
          batch[i].fault = (plan[next + i].source.empty() ? plan[next + i].name : plan[next + i].source) +
                           ": out of memory";
        }
      }
    };
    std::vector<std::thread> threads;
    for (size_t t = 1; t < workers && t < batch.size(); ++t) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();

    for (size_t i = 0; i < batch.size(); ++i) {
      const PlannedEntry& planned = plan[next + i];
      PreparedEntry& prepared = batch[i];
      if (!prepared.fault.empty()) Fail(prepared.fault);
      const inst::EntryRecord& entry = prepared.entry;
      payload.Write(prepared.record, prepared.recordLength);
      payload.Write(prepared.stored(), entry.PackedSize);
      if (entry.Method == inst::kMethodPacked) ++summary.packedEntries;
      totalUnpacked += entry.UnpackedSize;
      totalPacked += entry.PackedSize;
      totalRecords += prepared.recordLength;
      folderFiles[planned.folder] += 1;
      folderUnpacked[planned.folder] += entry.UnpackedSize;
      if (totalUnpacked > kMaxFormatSize || totalPacked > kMaxFormatSize) {
        FailFile(planned.source.empty() ? planned.name : planned.source,
                 "the distribution grows larger than the format holds (4 GiB - 1 bytes in all)");
      }
      prepared = PreparedEntry();  // release the contents at once
    }
    next = batchEnd;
  }

  header.FileCount = static_cast<uint32_t>(plan.size());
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
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(piece, 1 << 20)));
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
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(take, buffer.size()));
        if (std::fread(buffer.data(), 1, chunk, scratch->file()) != chunk) FailFile(scratch->path(), "read error");
        volume.Write(buffer.data(), chunk);
        take -= chunk;
      }
      volume.Commit();
    } while (left > 0);
    scratch->Discard();
  }
  installer.Commit();
  return summary;
}

}  // namespace mkdist
