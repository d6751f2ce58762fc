// Entries prepared (read, checked, packed) by a fixed set of worker threads
// and taken by the writer strictly in plan order, so the output does not
// depend on the number of workers. Each worker owns one encoder record (and
// so one encoder work block) for the whole build. Entries are claimed in
// order while the memory they will hold stays within a budget; an entry
// larger than the budget is prepared when nothing else is held.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "format/entry.h"
#include "format/lzh_decoder.h"

namespace mkdist {

// One entry ready to be written: its record and the bytes behind it.
struct PreparedEntry {
  inst::EntryRecord entry{};
  uint8_t record[inst::kMaxRecordLength];
  size_t recordLength = 0;
  std::unique_ptr<uint8_t[]> contents;  // the file (not zero-filled: every byte is read into it)
  std::unique_ptr<uint8_t[]> packed;    // its -lh5- stream, when that is what is stored
  bool streamed = false;                // the writer copies the file itself, in pieces
  std::string fault;                    // set instead when the entry cannot be made

  const uint8_t* stored() const { return entry.Method == inst::kMethodPacked ? packed.get() : contents.get(); }
};

class PackPool {
 public:
  // prepare(i, encoder, out) fills out for entry i, throwing ToolError for a
  // fault; cost(i) is the memory entry i holds until it is released.
  using Prepare = std::function<void(size_t, inst::LzhDecoder*, PreparedEntry*)>;
  PackPool(size_t count, unsigned workers, uint64_t budget, std::function<uint64_t(size_t)> cost, Prepare prepare);
  ~PackPool();  // stops the workers and waits for them
  PackPool(const PackPool&) = delete;
  PackPool& operator=(const PackPool&) = delete;

  // Waits for entry i; take each entry once, in order, then release it.
  PreparedEntry& Take(size_t i);
  void Release(size_t i);

 private:
  void Work();

  size_t count_;
  uint64_t budget_;
  std::function<uint64_t(size_t)> cost_;
  Prepare prepare_;
  std::vector<std::unique_ptr<PreparedEntry>> ready_;
  std::mutex mutex_;
  std::condition_variable claimable_;
  std::condition_variable done_;
  size_t claim_ = 0;
  uint64_t held_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace mkdist
