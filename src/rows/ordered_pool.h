// The one pool of threads of the batch: pieces of work handed out in order
// and taken back in that order, from a fixed ring of slots, so that what is
// held stays the same however long the input. The plain estimate hands it
// pieces of input, a sweep pieces of points; either sizes a piece by the
// work in it, well above what handing it to a thread costs.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace est {

class OrderedPool {
 public:
  // What a thread does with the piece in slot `slot` of the caller's ring.
  using Worker = std::function<void(size_t slot)>;

  // `threads` threads (fewer when the system gives fewer, maybe none), each
  // with a Worker of its own from `makeWorker`, called on that thread, for
  // the state it keeps. The ring has two slots a thread and two more, so the
  // threads stay busy while the oldest piece is written. Destroyed, pieces
  // not yet begun are dropped and those in work finished.
  OrderedPool(unsigned threads, const std::function<Worker()>& makeWorker);
  ~OrderedPool();
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  bool empty() const { return threads_.empty(); }  // no thread: the caller works alone
  size_t slots() const { return slots_; }
  // Every slot holds a piece handed out and not yet taken back; none does.
  bool full() const { return handed_ - taken_ == slots_; }
  bool idle() const { return handed_ == taken_; }

  // The slot of the next piece, filled before HandOut (when not full).
  size_t NextSlot() const { return handed_ % slots_; }
  void HandOut();
  // Waits for the oldest piece handed out; its slot, to read and fill again.
  size_t TakeOldest();

 private:
  void Work(const std::function<Worker()>& makeWorker);

  const size_t slots_;
  size_t handed_ = 0, taken_ = 0;  // the caller's
  std::mutex mutex_;
  std::condition_variable ready_, done_;
  std::deque<size_t> queue_;
  std::vector<char> finished_;  // by slot, guarded by mutex_
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace est
