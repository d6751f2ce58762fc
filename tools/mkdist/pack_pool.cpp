/*
 * Worker threads claim entry indexes in ascending order under one mutex, prepare each with their
 * own encoder record and park the result in ready_. The writer's Take waits on done_ until slot i
 * is filled, and Release empties the slot. An entry's cost is added to held_ when it is claimed
 * and taken off on release, so claiming pauses while the next entry's cost would push held_ past
 * the budget.
 */
#include "pack_pool.h"

#include <new>

#include "tool_common.h"

namespace mkdist {

PackPool::PackPool(size_t count, unsigned workers, uint64_t budget, std::function<uint64_t(size_t)> cost,
                   Prepare prepare)
    : count_(count), budget_(budget), cost_(std::move(cost)), prepare_(std::move(prepare)), ready_(count) {
  if (workers == 0) workers = 1;
  // There are never more threads than entries; with no entries, one thread still starts and leaves
  // at once, since claim_ >= count_.
  if (workers > count) workers = static_cast<unsigned>(count ? count : 1);
  for (unsigned t = 0; t < workers; ++t) threads_.emplace_back([this] { Work(); });
}

PackPool::~PackPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  claimable_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void PackPool::Work() {
  inst::LzhDecoder* encoder = nullptr;
  const bool haveEncoder = inst::CreateDecoder(&encoder) == inst::kLzhOk;
  for (;;) {
    size_t i;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      claimable_.wait(lock, [&] {
        // held_ == 0 lets an oversized entry through on its own: with budget 100, nothing held and
        // cost 150, the entry is still claimed.
        return stop_ || claim_ >= count_ || held_ == 0 || held_ + cost_(claim_) <= budget_;
      });
      if (stop_ || claim_ >= count_) break;
      i = claim_++;
      held_ += cost_(i);
    }
    auto prepared = std::make_unique<PreparedEntry>();
    try {
      // A worker with no encoder still claims entries, and each of them then carries this fault.
      if (!haveEncoder) Fail("out of memory for the encoder");
      prepare_(i, encoder, prepared.get());
    } catch (const ToolError& error) {
      prepared->fault = error.message.empty() ? "fault" : error.message;
    } catch (const std::bad_alloc&) {
      prepared->fault = "out of memory";
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ready_[i] = std::move(prepared);
    }
    done_.notify_all();
  }
  if (encoder) inst::DestroyDecoder(&encoder);
}

PreparedEntry& PackPool::Take(size_t i) {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return ready_[i] != nullptr; });
  return *ready_[i];
}

void PackPool::Release(size_t i) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ready_[i].reset();
    held_ -= cost_(i);
  }
  claimable_.notify_all();
}

}  // namespace mkdist
