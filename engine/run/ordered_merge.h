// The ordered merge of a seeded run's blocks: their sums on their way from the worker threads
// into the run's statistics, in block order whatever order the threads finish them in.
#pragma once

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "scoring/statistics.h"

namespace drevik {

// The blocks' sums on their way to the merge: a block finished out of order waits here,
// and whichever thread finishes the next block in order merges every block that is then
// ready, so no thread waits for another to finish. At most a few sums per thread are
// waiting at any time; their buffers are reused. A run with many counters has large sums:
// then fewer buffers are kept, down to one more than the threads (each thread's block has
// one, so the lowest unmerged block is always being computed or merged, and the merge never
// stalls for want of buffers).
class OrderedMerge {
 public:
  // Bytes the buffers may take together before their number is cut.
  static constexpr double kBufferBudgetBytes = 128.0 * 1024 * 1024;

  OrderedMerge(std::int64_t block_count, int threads, const CellLayout& layout)
      : waiting_(static_cast<std::size_t>(block_count)),
        buffer_limit_(buffer_limit(threads, layout)),
        layout_(layout) {}

  // The buffers a merge of the threads keeps for sums of the layout.
  static int buffer_limit(int threads, const CellLayout& layout) {
    // Per cell: the sum and the sum of squares, the listed flag and the list entry.
    const double bytes = static_cast<double>(layout.cell_count()) * (2 * sizeof(double) + 1 + sizeof(int));
    const double affordable = std::floor(kBufferBudgetBytes / bytes);
    return static_cast<int>(std::clamp(affordable, static_cast<double>(threads + 1), 4.0 * threads + 2.0));
  }

  // A buffer for the next block; null once the run was stopped.
  std::unique_ptr<ScoreSums> take_buffer() {
    std::unique_lock lock(mutex_);
    buffer_free_.wait(lock, [this] { return stopped_ || !free_.empty() || buffers_ < buffer_limit_; });
    if (stopped_) return nullptr;
    if (free_.empty()) {
      ++buffers_;
      return std::make_unique<ScoreSums>(layout_);
    }
    std::unique_ptr<ScoreSums> buffer = std::move(free_.back());
    free_.pop_back();
    return buffer;
  }

  // Stops the run after a worker's failure; the first failure is kept for rethrowing.
  void stop(std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::move(failure);
    stopped_ = true;
    buffer_free_.notify_all();
  }
  [[nodiscard]] std::exception_ptr failure() const { return failure_; }

  void give_back(std::unique_ptr<ScoreSums> buffer) {
    const std::lock_guard lock(mutex_);
    free_.push_back(std::move(buffer));
    buffer_free_.notify_all();
  }

  // Hands in the sums of block b (nullptr for a block another process computes) and
  // passes every block that is ready in order to consume(block, sums).
  template <class Consume>
  void hand_in(std::int64_t b, std::unique_ptr<ScoreSums> sums, Consume&& consume) {
    const std::lock_guard lock(mutex_);
    waiting_[static_cast<std::size_t>(b)] = {true, std::move(sums)};
    while (next_ < static_cast<std::int64_t>(waiting_.size()) && waiting_[static_cast<std::size_t>(next_)].ready) {
      Slot& slot = waiting_[static_cast<std::size_t>(next_)];
      consume(next_, slot.sums.get());
      if (slot.sums) free_.push_back(std::move(slot.sums));
      ++next_;
    }
    buffer_free_.notify_all();
  }

 private:
  struct Slot {
    bool ready = false;
    std::unique_ptr<ScoreSums> sums;
  };
  std::mutex mutex_;
  std::condition_variable buffer_free_;
  std::vector<Slot> waiting_;
  std::vector<std::unique_ptr<ScoreSums>> free_;
  int buffers_ = 0;
  int buffer_limit_;
  CellLayout layout_;
  std::int64_t next_ = 0;
  bool stopped_ = false;
  std::exception_ptr failure_;
};

}  // namespace drevik
