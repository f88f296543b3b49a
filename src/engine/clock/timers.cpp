#include "engine/clock/timers.hpp"

#include <algorithm>

namespace engine {

TimerId Timers::every(double now, double periodMs, int times, Callback callback,
                      const void* owner) {
  const TimerId id = nextId_++;
  const double period = periodMs > 0 ? periodMs : 0;
  timers_.push_back({id, now + period, period, times, 0, std::move(callback), owner});
  return id;
}

void Timers::cancel(TimerId id) {
  std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

void Timers::cancelOwner(const void* owner) {
  std::erase_if(timers_, [owner](const Timer& t) { return t.owner == owner; });
}

bool Timers::pending(TimerId id) const {
  return std::any_of(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
}

void Timers::fire(double now) {
  // Repeatedly take the earliest due timer so that callbacks (which may add or cancel timers)
  // always see a consistent list, and equal due times keep their creation order.
  constexpr double kEpsilon = 1e-6;
  for (;;) {
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->due > now + kEpsilon) continue;
      if (next == timers_.end() || it->due < next->due - kEpsilon ||
          (std::abs(it->due - next->due) <= kEpsilon && it->id < next->id))
        next = it;
    }
    if (next == timers_.end()) return;
    Timer& timer = *next;
    const TimerId id = timer.id;
    const int count = ++timer.count;
    const bool last = timer.remaining > 0 && count >= timer.remaining;
    Callback callback = last ? std::move(timer.callback) : timer.callback;
    if (last) {
      timers_.erase(next);
    } else {
      // A zero period still waits for the next frame rather than spinning here.
      timer.due = timer.period > 0 ? timer.due + timer.period : now + kEpsilon * 10;
    }
    (void)id;
    if (callback) callback(count);
  }
}

}  // namespace engine
