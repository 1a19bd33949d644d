// The ring of batches between reading and placing.
#include "core/shape/keyed_batches.h"

#include <algorithm>

#include "core/base/worker_pool.h"

namespace varkello {

std::size_t KeyedBatches::Slots() {
  // One a worker, and two more: one filling, one being written.
  return std::clamp<std::size_t>(WorkerPool::Workers() + 2, 3, 8);
}

KeyedBatches::KeyedBatches(std::size_t slots, Deliver deliver) : deliver_(std::move(deliver)) {
  for (std::size_t i = 0; i < std::max<std::size_t>(slots, 1); ++i) {
    slots_.push_back(std::make_unique<Slot>());
    Slot& slot = *slots_.back();
    slot.batch.OnReleased([this, &slot] {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (slot.state == State::held) slot.state = State::free;
      changed_.notify_all();
    });
  }
}

KeyedBatches::~KeyedBatches() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] {
    return std::none_of(slots_.begin(), slots_.end(), [](const std::unique_ptr<Slot>& slot) {
      return slot->state == State::grouping || slot->state == State::held;
    });
  });
}

KeyedBatch& KeyedBatches::Open() {
  Slot& slot = *slots_[open_];
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (slot.state == State::filling) return slot.batch;
      if (slot.state == State::free) {
        slot.state = State::filling;
        slot.batch.Clear();
        return slot.batch;
      }
      if (slot.state != State::grouped) {
        // Grouped batches before it are handed on first: they may be what it waits for.
        if (undelivered_ == 0 || slots_[next_]->state != State::grouped) {
          changed_.wait(lock);
          continue;
        }
      }
    }
    HandOn(false);
  }
}

bool KeyedBatches::Close(Grouping group) {
  Slot& slot = *slots_[open_];
  const std::size_t index = open_;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (slot.state != State::filling) return !refused_;  // nothing was opened
    slot.state = State::grouping;
    slot.failure = nullptr;
    ++undelivered_;
  }
  open_ = (open_ + 1) % slots_.size();
  WorkerPool::Shared().Run([this, &slot, index, group = std::move(group)] {
    std::exception_ptr failure;
    try {
      group(slot.batch, index);
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    slot.failure = failure;
    slot.state = State::grouped;
    changed_.notify_all();
  });
  return HandOn(false);
}

bool KeyedBatches::DeliverAll() { return HandOn(true); }

bool KeyedBatches::HandOn(bool waiting) {
  for (;;) {
    Slot* slot = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (undelivered_ == 0) return !refused_;
      slot = slots_[next_].get();
      if (slot->state != State::grouped) {
        if (!waiting) return !refused_;
        changed_.wait(lock, [slot] { return slot->state == State::grouped; });
      }
    }
    // Handed on outside the lock: a writer that lets a batch go takes it.
    std::exception_ptr failure = slot->failure;
    bool taken = false;
    if (!refused_ && failure == nullptr) {
      try {
        taken = deliver_(slot->batch);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    {
      // Held by the writers it went to until they have taken its bytes, whatever came after.
      const std::lock_guard<std::mutex> lock(mutex_);
      slot->state = slot->batch.Held() ? State::held : State::free;
      next_ = (next_ + 1) % slots_.size();
      --undelivered_;
      if (!taken) refused_ = true;
      changed_.notify_all();
    }
    if (failure != nullptr) std::rethrow_exception(failure);
  }
}

}  // namespace varkello
