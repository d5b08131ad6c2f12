#include "rows/ordered_pool.h"

#include <system_error>

namespace est {

OrderedPool::OrderedPool(unsigned threads, const std::function<Worker()>& makeWorker)
    : slots_(2 * size_t{threads} + 2), finished_(slots_, 0) {
  try {
    for (unsigned i = 0; i < threads; ++i)
      threads_.emplace_back([this, makeWorker] { Work(makeWorker); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for; none at all leaves the work inline.
  }
}

OrderedPool::~OrderedPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    queue_.clear();
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void OrderedPool::HandOut() {
  const size_t slot = handed_++ % slots_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_[slot] = 0;
    queue_.push_back(slot);
  }
  ready_.notify_one();
}

size_t OrderedPool::TakeOldest() {
  const size_t slot = taken_++ % slots_;
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this, slot] { return finished_[slot] != 0; });
  return slot;
}

void OrderedPool::Work(const std::function<Worker()>& makeWorker) {
  const Worker work = makeWorker();
  for (;;) {
    size_t slot;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return quit_ || !queue_.empty(); });
      if (queue_.empty()) return;
      slot = queue_.front();
      queue_.pop_front();
    }
    work(slot);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_[slot] = 1;
    }
    done_.notify_all();
  }
}

}  // namespace est
