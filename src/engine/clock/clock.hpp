// The one clock of the game: milliseconds since launch, advanced once per frame.
// In a window it follows real time; headless it is virtual and moves exactly one frame step.
#pragma once

namespace engine {

class Clock {
 public:
  explicit Clock(int framesPerSecond = 60) { setFramesPerSecond(framesPerSecond); }
  void setFramesPerSecond(int fps) {
    frameMs_ = 1000.0 / (fps > 0 ? fps : 60), fps_ = fps > 0 ? fps : 60;
  }
  int framesPerSecond() const { return fps_; }
  double frameMs() const { return frameMs_; }
  double now() const { return now_; }
  long long frame() const { return frame_; }
  // Virtual step: exactly one frame.
  void step() {
    ++frame_;
    // Counted from the frame number, so 60 frames are exactly 1000 ms.
    now_ = static_cast<double>(frame_) * 1000.0 / fps_;
  }
  // Real time: jump to the given time (never backwards).
  void stepTo(double ms) {
    ++frame_;
    if (ms > now_) now_ = ms;
  }

 private:
  double now_ = 0;
  double frameMs_ = 1000.0 / 60;
  int fps_ = 60;
  long long frame_ = 0;
};

}  // namespace engine
