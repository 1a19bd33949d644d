// Batches of records between the thread that reads the text and the one that places them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/shape/keyed_batch.h"

namespace varkello {

// A ring of batches: the reading thread fills one while the ones before it are grouped by key
// on the worker pool and written; each is handed on (deliver, on the reading thread) in the
// order of the text once grouped, and filled again once whoever took it has let it go. Bounded:
// where every batch is busy, filling waits.
class KeyedBatches {
 public:
  // deliver: a grouped batch, handed on; false refuses it and every one after it.
  using Deliver = std::function<bool(const KeyedBatch&)>;
  // Groups a batch on a worker; slot tells which of the ring's it is (a worker's own state).
  using Grouping = std::function<void(KeyedBatch&, std::size_t slot)>;

  KeyedBatches(std::size_t slots, Deliver deliver);
  // Waits until no batch is being grouped or is held.
  ~KeyedBatches();
  KeyedBatches(const KeyedBatches&) = delete;
  KeyedBatches& operator=(const KeyedBatches&) = delete;

  // The batch being filled; where it is new, once its slot is free again.
  KeyedBatch& Open();
  // The open batch is complete: grouped by group on the pool, and every batch grouped by now
  // handed on. False once refused. A failure that grouping raised is raised here, or by the
  // next call that hands its batch on.
  bool Close(Grouping group);
  // Every batch closed so far grouped and handed on; false once refused.
  bool DeliverAll();
  // The slot of the batch Open gives.
  std::size_t OpenSlot() const { return open_; }

  static std::size_t Slots();
  // A batch is closed once it holds this many bytes.
  static constexpr std::size_t kBatchBytes = std::size_t{1} << 20;

 private:
  enum class State { free, filling, grouping, grouped, held };
  struct Slot {
    KeyedBatch batch;
    State state = State::free;
    std::exception_ptr failure;
  };
  // Hands on grouped batches in order; waiting: until none is left to hand on.
  bool HandOn(bool waiting);

  Deliver deliver_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::size_t open_ = 0;  // the slot filled next, or being filled
  std::size_t next_ = 0;  // the oldest slot closed and not yet handed on
  std::size_t undelivered_ = 0;
  bool refused_ = false;
};

}  // namespace varkello
