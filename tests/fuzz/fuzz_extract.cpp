// Runs the whole extraction over any payload and checks that no input makes
// it touch the file system outside the destination folders: every path it
// creates, writes, stamps, changes or deletes must lie under one of them and
// be made of plain components. Nothing reaches the disk: the platform table
// below answers from memory. Under ASan/UBSan this also proves that no record
// makes the extraction read or write memory it does not own.
//
// Input layout: byte 0 the FileCount (0-7), byte 1 the options (bit 0 purge
// folder 0, bit 1 keep newer, bit 2 driver folder filter, bit 3 collect
// paths, bit 4 reseal, bit 5 diskettes, bit 6 a foreign header byte on
// volume 2), byte 2 the selected components (bits 0-1) and the diskette
// piece size (bits 2-7: 1 + 37 * value bytes), then the payload.
//
// The model destination holds a few files (one of them newer than any entry,
// for KeepNewer) and a subfolder, so purges walk, KeepNewer warns and written
// files get their attributes set; a diskette set cuts the payload into
// volumes behind header copies. With "reseal" the harness first makes every record's checksums
// right (the record's, the packed contents' and, for stored and delete
// entries, the contents'), so that mutations reach the checks behind them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "format/crc16.h"
#include "format/entry.h"
#include "engine/extract.h"
#include "format/header.h"
#include "engine/payload_reader.h"
#include "platform/platform.h"
#include "core/install_state.h"
#include "winsvc/windows_version.h"


namespace {

struct Ended {};

const char* const kFolders[2] = {"C:\\dest\\sdk", "C:\\dest\\dll"};

const uint8_t* g_payload = nullptr;
size_t g_payloadSize = 0;
size_t g_payloadAt = 0;
uint32_t g_lastError = 0;
inst::PlatformFile* const kPayloadFile = reinterpret_cast<inst::PlatformFile*>(1);
inst::PlatformFile* const kWrittenFile = reinterpret_cast<inst::PlatformFile*>(2);

// Written independently of the extraction's own name rule, which it checks.
bool IsPlainComponent(const std::string& part) {
  if (part.empty() || part == "." || part == "..") return false;
  const char last = part.back();
  return last != '.' && last != ' ' && part.find(':') == std::string::npos;
}

// The path lies under a destination folder, its rest is plain components,
// and the whole fits a path buffer.
void CheckInside(const char* path) {
  const std::string text(path);
  if (text.size() > 259) std::abort();
  for (const char* folder : kFolders) {
    const std::string root(folder);
    if (text == root) return;  // a folder's own creation
    if (text.compare(0, root.size(), root) != 0) continue;
    if (text.size() <= root.size() || (text[root.size()] != '\\' && text[root.size()] != '/')) continue;
    size_t start = root.size() + 1;
    for (;;) {
      const size_t end = text.find_first_of("\\/", start);
      if (!IsPlainComponent(text.substr(start, end == std::string::npos ? std::string::npos : end - start))) {
        std::abort();
      }
      if (end == std::string::npos) return;
      start = end + 1;
    }
  }
  // Creating the folders above a destination ("C:\dest") is fine; nothing else.
  if (text == "C:\\dest" || text == "C:") return;
  std::abort();
}

std::vector<std::vector<uint8_t>> g_volumes;  // diskette volumes, header copy first
size_t g_volumeOpen = 0;                      // 1-based; 0: none
size_t g_volumeAt = 0;
std::set<std::string> g_existing;  // files of the model destination

// Prompts for a volume that the set does not have are cancelled.
int ShowMessageBox(inst::WindowHandle, const char* text, const char*, unsigned flags) {
  int volume = 0;
  if ((flags & 0xF) == inst::kMbOkCancel && std::sscanf(text, "Please insert diskette %d", &volume) == 1) {
    return volume >= 1 && static_cast<size_t>(volume) <= g_volumes.size() ? inst::kIdOk : inst::kIdCancel;
  }
  return inst::kIdOk;
}
void EndProcess(int) { throw Ended{}; }
void SleepMs(unsigned) {}
// Larger blocks are refused: keeps runs fast and covers the memory reports.
void* Allocate(size_t bytes) { return bytes > (1u << 20) ? nullptr : std::malloc(bytes); }
uint32_t GetLastErrorCode() { return g_lastError; }
void SetLastErrorCode(uint32_t code) { g_lastError = code; }
size_t FormatSystemMessage(uint32_t, char* buffer, size_t capacity) {
  if (capacity > 0) buffer[0] = '\0';
  return 0;
}
inst::PlatformFile* OpenRead(const char* path) {
  int volume = 0;
  if (std::sscanf(path, "A:\\setup.%d", &volume) != 1) return nullptr;
  if (volume < 1 || static_cast<size_t>(volume) > g_volumes.size()) return nullptr;
  g_volumeOpen = static_cast<size_t>(volume);
  g_volumeAt = 0;
  return reinterpret_cast<inst::PlatformFile*>(0x100 + volume);
}
inst::PlatformFile* CreateForWrite(const char* path) {
  CheckInside(path);
  return kWrittenFile;
}
size_t Read(inst::PlatformFile* file, void* buffer, size_t bytes) {
  if (file != kPayloadFile) {
    if (file != reinterpret_cast<inst::PlatformFile*>(0x100 + g_volumeOpen)) std::abort();
    const std::vector<uint8_t>& volume = g_volumes[g_volumeOpen - 1];
    const size_t n = bytes < volume.size() - g_volumeAt ? bytes : volume.size() - g_volumeAt;
    if (n > 0) std::memcpy(buffer, volume.data() + g_volumeAt, n);
    g_volumeAt += n;
    return n;
  }
  const size_t n = bytes < g_payloadSize - g_payloadAt ? bytes : g_payloadSize - g_payloadAt;
  if (n == 0) return 0;
  std::memcpy(buffer, g_payload + g_payloadAt, n);
  g_payloadAt += n;
  return n;
}
size_t Write(inst::PlatformFile* file, const void*, size_t bytes) {
  if (file != kWrittenFile) std::abort();
  return bytes;
}
bool Seek(inst::PlatformFile*, uint64_t) { return false; }
bool Close(inst::PlatformFile*) { return true; }
bool SetOpenFileTimes(inst::PlatformFile* file, int64_t) {
  if (file != kWrittenFile) std::abort();
  return true;
}
bool SetOpenFileReadOnly(inst::PlatformFile* file) {
  if (file != kWrittenFile) std::abort();
  return true;
}
const char kSubfolder[] = "C:\\dest\\sdk\\sub";

int32_t QueryAttributes(const char* path) {
  for (const char* folder : kFolders) {
    if (std::strcmp(path, folder) == 0) return static_cast<int32_t>(inst::kAttrDirectory);
  }
  if (std::strcmp(path, kSubfolder) == 0) return static_cast<int32_t>(inst::kAttrDirectory);
  if (g_existing.count(path)) return static_cast<int32_t>(inst::kAttrArchive);
  return -1;
}
bool ChangeAttributes(const char* path, uint32_t) {
  CheckInside(path);
  return true;
}
bool MakeFolder(const char* path) {
  CheckInside(path);
  return true;
}
bool RemoveFolder(const char* path) {
  CheckInside(path);
  return false;
}
bool RemoveFile(const char* path) {
  CheckInside(path);
  return false;
}
void QueryWindowsFacts(inst::WindowsFacts* facts) {
  *facts = inst::WindowsFacts{};
  facts->versionRecordSize = 148;
  facts->platformId = inst::kPlatformNt;
  facts->majorVersion = 6;
  facts->minorVersion = 1;
  facts->processorArchitecture = inst::kProcessorX64;
}
bool QueryAdministrator() { return false; }
}  // namespace
// A listing of the model destination: its files and folders under pattern's folder.
struct inst::PlatformFind {
  std::string folder;
  std::vector<std::string> names;
  size_t next;
};
namespace {
bool ListNext(inst::PlatformFind* find, inst::FoundFile* found) {
  if (find->next >= find->names.size()) return false;
  *found = inst::FoundFile{};
  const std::string& name = find->names[find->next++];
  const int32_t attributes = QueryAttributes((find->folder + "\\" + name).c_str());
  found->attributes = attributes == -1 ? 0u : static_cast<uint32_t>(attributes);
  std::snprintf(found->longName, sizeof found->longName, "%s", name.c_str());
  return true;
}
inst::PlatformFind* ListFirst(const char* pattern, inst::FoundFile* found) {
  std::string folder(pattern);
  if (folder.size() < 4 || folder.compare(folder.size() - 4, 4, "\\*.*") != 0) return nullptr;
  folder.resize(folder.size() - 4);
  auto* find = new inst::PlatformFind{folder, {".", ".."}, 0};
  if (folder == kFolders[0]) find->names.push_back("sub");
  for (const std::string& file : g_existing) {
    if (file.size() > folder.size() + 1 && file.compare(0, folder.size(), folder) == 0 &&
        file[folder.size()] == '\\' && file.find('\\', folder.size() + 1) == std::string::npos) {
      find->names.push_back(file.substr(folder.size() + 1));
    }
  }
  if (!ListNext(find, found)) {
    delete find;
    return nullptr;
  }
  return find;
}
void ListClose(inst::PlatformFind* find) { delete find; }
// Files of the model that were there before carry a time later than any entry's.
bool GetWriteTime(const char* path, int64_t* seconds) {
  if (!g_existing.count(path)) return false;
  *seconds = 0x7FFFFFFF;
  return true;
}
bool SetFileTimes(const char* path, int64_t) {
  CheckInside(path);
  return true;
}
bool MoveReplacing(const char* from, const char* to) {
  CheckInside(from);
  CheckInside(to);
  g_existing.insert(to);
  return true;
}
bool MoveAside(const char* from, const char* to) {
  CheckInside(from);
  CheckInside(to);
  if (!g_existing.erase(from) || g_existing.count(to)) return false;
  g_existing.insert(to);
  return true;
}

inst::Platform MakeTable() {
  inst::Platform table = *inst::PosixPlatform();
  table.ShowMessageBox = ShowMessageBox;
  table.EndProcess = EndProcess;
  table.SleepMs = SleepMs;
  table.Allocate = Allocate;
  table.GetLastErrorCode = GetLastErrorCode;
  table.SetLastErrorCode = SetLastErrorCode;
  table.FormatSystemMessage = FormatSystemMessage;
  table.OpenRead = OpenRead;
  table.CreateForWrite = CreateForWrite;
  table.CreateNew = CreateForWrite;
  table.Read = Read;
  table.Write = Write;
  table.Seek = Seek;
  table.Close = Close;
  table.QueryAttributes = QueryAttributes;
  table.ChangeAttributes = ChangeAttributes;
  table.MakeFolder = MakeFolder;
  table.RemoveFolder = RemoveFolder;
  table.RemoveFile = RemoveFile;
  table.QueryWindowsFacts = QueryWindowsFacts;
  table.QueryAdministrator = QueryAdministrator;
  table.ListFirst = ListFirst;
  table.ListNext = ListNext;
  table.ListClose = ListClose;
  table.ProgressBegin = nullptr;
  table.ProgressFile = nullptr;
  table.ProgressCount = nullptr;
  table.ProgressBytes = nullptr;
  table.PumpMessages = nullptr;
  table.ProgressEnd = nullptr;
  table.GetWriteTime = GetWriteTime;
  table.SetFileTimes = SetFileTimes;
  table.SetOpenFileTimes = SetOpenFileTimes;
  table.SetOpenFileReadOnly = SetOpenFileReadOnly;
  table.MoveReplacing = MoveReplacing;
  table.MoveAside = MoveAside;
  table.FlushFile = nullptr;
  table.IsUnlinkedFile = nullptr;
  return table;
}

const inst::Platform g_table = MakeTable();

void PutCrc(uint8_t* at, uint16_t crc) {
  at[0] = static_cast<uint8_t>(crc);
  at[1] = static_cast<uint8_t>(crc >> 8);
}

uint32_t GetU32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}

void ResealAll(std::vector<uint8_t>& payload) {
  uint8_t* table = inst::MakeCrc16Table();
  size_t at = 0;
  while (at + 4 <= payload.size()) {
    uint8_t* record = payload.data() + at;
    const uint32_t length = inst::PeekRecordLength(record);
    if (!inst::IsValidRecordLength(length) || at + length > payload.size()) break;
    const uint32_t packedSize = GetU32(record + inst::entry_offset::kPackedSize);
    const uint32_t method = GetU32(record + inst::entry_offset::kMethod);
    const size_t available = payload.size() - at - length;
    const size_t contents = packedSize < available ? packedSize : available;
    const uint16_t crc = inst::Crc16Update(table, 0, record + length, contents);
    PutCrc(record + inst::entry_offset::kPackedCrc, crc);
    if (method == inst::kMethodStored || method == inst::kMethodDelete) {
      PutCrc(record + inst::entry_offset::kContentCrc, crc);
    }
    PutCrc(record + inst::entry_offset::kRecordCrc, inst::ComputeRecordCrc(table, record, length));
    at += length + contents;
  }
  std::free(table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  inst::SetPlatform(&g_table);
  inst::ForgetWindowsFacts();
  inst::g_install = inst::InstallState{};
  inst::ResetPayloadReader();
  inst::g_install.ExpressMode = 1;
  inst::g_install.Header.VolumeNumber = inst::kSingleFileVolume;
  inst::g_install.Header.FileCount = data[0] % 8;
  inst::g_install.Header.TotalUnpackedSize = static_cast<uint32_t>(size);
  inst::g_install.ComponentSelected[0] = data[2] & 1;
  inst::g_install.ComponentSelected[1] = (data[2] >> 1) & 1;
  std::strcpy(inst::g_install.DestFolders[0], kFolders[0]);
  std::strcpy(inst::g_install.DestFolders[1], kFolders[1]);
  inst::g_install.ProgramFile = kPayloadFile;
  inst::g_install.SourceDrive = 'A';
  const uint8_t flags = data[1];
  std::vector<uint8_t> payload(data + 3, data + size);
  if (flags & 16) ResealAll(payload);
  g_payload = payload.data();
  g_payloadSize = payload.size();
  g_payloadAt = 0;
  g_existing = {std::string(kFolders[0]) + "\\readme.txt", std::string(kSubfolder) + "\\README.TXT",
                std::string(kFolders[1]) + "\\kestownt.dll"};
  g_volumes.clear();
  g_volumeOpen = 0;
  if (flags & 32) {
    // A diskette set: the installer's header says so, and start-up has
    // closed the installer's own file.
    inst::g_install.Header.VolumeNumber = 0;
    inst::g_install.ProgramFile = nullptr;
    inst::EncodeHeader(inst::g_install.Header, inst::g_install.HeaderBytes);
    const size_t piece = 1 + 37 * static_cast<size_t>(data[2] >> 2);
    for (size_t at = 0; at < payload.size() || g_volumes.empty(); at += piece) {
      std::vector<uint8_t> volume(inst::g_install.HeaderBytes, inst::g_install.HeaderBytes + inst::kHeaderSize);
      const uint32_t number = static_cast<uint32_t>(g_volumes.size() + 1);
      for (int i = 0; i < 4; ++i) volume[inst::header_offset::kVolumeNumber + i] = static_cast<uint8_t>(number >> (8 * i));
      if ((flags & 64) && number == 2) volume[900] ^= 1;  // reserved byte: another distribution
      const size_t end = at + piece < payload.size() ? at + piece : payload.size();
      volume.insert(volume.end(), payload.begin() + static_cast<long>(at), payload.begin() + static_cast<long>(end));
      g_volumes.push_back(std::move(volume));
    }
  }

  const inst::ExtractOptions options = {(flags & 8) != 0, false, (flags & 1) ? 1u : 0u, (flags & 2) != 0,
                                        (flags & 4) != 0};
  try {
    if (inst::ExtractFiles(options) != 103) std::abort();
  } catch (const Ended&) {
    // A fatal end has freed what the extraction held (its end cleanup).
  }
  // The written-files list outlives an extraction; this harness drops it.
  while (inst::g_install.InstalledFiles != nullptr) {
    inst::InstalledFile* node = inst::g_install.InstalledFiles;
    inst::g_install.InstalledFiles = node->next;
    std::free(node->path);
    std::free(node);
  }
  return 0;
}
