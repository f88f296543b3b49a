// One-shot and repeating timers that fire on frame boundaries, in a stable order: by due time,
// then by the order in which they were made. Cancelling a fired or cancelled timer does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

using TimerId = std::uint64_t;  // 0 is never a live timer

class Timers {
 public:
  using Callback = std::function<void(int count)>;  // count: 1 for the first firing, ...

  // Fires once, `delayMs` after `now`.
  TimerId after(double now, double delayMs, Callback callback, const void* owner = nullptr) {
    return every(now, delayMs, 1, std::move(callback), owner);
  }
  // Fires `times` times (0 or less: forever), every `periodMs`.
  TimerId every(double now, double periodMs, int times, Callback callback,
                const void* owner = nullptr);
  void cancel(TimerId id);
  void cancelOwner(const void* owner);
  bool pending(TimerId id) const;
  // Fires every timer due at or before `now`, repeating ones as often as they fell due.
  void fire(double now);
  std::size_t size() const { return timers_.size(); }
  void clear() { timers_.clear(); }

 private:
  struct Timer {
    TimerId id;
    double due;
    double period;
    int remaining;  // <= 0: forever
    int count;
    Callback callback;
    const void* owner;
  };
  std::vector<Timer> timers_;
  TimerId nextId_ = 1;
};

}  // namespace engine
