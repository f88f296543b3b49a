// Playing animations on a skeleton: tracks with a current entry and a queue,
// crossfades between consecutive animations, looping or clamped time. apply() writes only
// local bone and slot values and the draw order; updateWorldTransform() does the rest.
//
// Crossfade: while B mixes in over A, every property keyed by A or B moves linearly from A's
// value to B's, mix = min(1, mixTime / mixDuration); a property keyed on one side only fades
// to/from the setup pose (on track 0) or the lower tracks' result. Rotations take the short
// way and keep the direction chosen on the first frame. Attachments and draw order switch to
// the incoming animation's at once. Unknown names and track numbers are refused, never fatal.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/skeleton/core/skeleton.hpp"

namespace engine::skeleton {

// Mix durations between animations of one SkeletonData.
class AnimationStateData {
 public:
  explicit AnimationStateData(std::shared_ptr<const SkeletonData> data);

  const SkeletonData& skeletonData() const { return *data_; }

  void setDefaultMix(float seconds);  // negative or NaN count as 0
  float defaultMix() const { return defaultMix_; }
  // Directional: from -> to only. False if either name is unknown.
  bool setMix(std::string_view from, std::string_view to, float seconds);
  // The pair's duration if set, else defaultMix (also for unknown names).
  float getMix(std::string_view from, std::string_view to) const;
  float getMix(const Animation* from, const Animation* to) const;

  // Per animation: property id -> timeline index, -1 if the animation does not key it.
  const std::vector<int>& timelinesByProperty(const Animation* animation) const;
  int propertyCount() const { return propertyCount_; }

 private:
  std::shared_ptr<const SkeletonData> data_;
  float defaultMix_ = 0;
  std::map<std::pair<const Animation*, const Animation*>, float> mixes_;
  std::vector<std::vector<int>> lookup_;
  int propertyCount_ = 0;
};

class AnimationState {
 public:
  static constexpr int kMaxTracks = 16;

  // `data` must outlive the state; mix changes made to it later take effect.
  explicit AnimationState(const AnimationStateData& data);
  ~AnimationState();

  // Drops the track's queue and plays `name` now, mixing from the current entry over
  // getMix(current, name). A current entry that was never applied is replaced without mixing.
  // False (no change) for an unknown name or a track outside 0..kMaxTracks-1.
  bool setAnimation(int track, std::string_view name, bool loop);
  // Queues `name` after the track's last entry (plays at once on an empty track). delay > 0:
  // starts when the previous entry's track time reaches delay. delay <= 0: delay is added to
  // the previous entry's completion minus the mix, so the crossfade ends at its completion.
  bool addAnimation(int track, std::string_view name, bool loop, float delay);
  void clearTrack(int track);  // the pose holds
  void clearTracks();

  // Advances every track by dt seconds × timeScale × the track's time scale.
  void update(float dt);
  // Poses `skeleton` (made from the same SkeletonData; otherwise false and no change).
  bool apply(Skeleton& skeleton);

  // The current entry's animation, "" if the track is empty.
  std::string_view currentAnimationName(int track) const;
  float trackTime(int track) const;  // seconds into the current entry, 0 if none
  // True once the current entry has played to its end (at least one loop if looping).
  bool isComplete(int track) const;

  void setTimeScale(float scale) { timeScale_ = scale; }
  float timeScale() const { return timeScale_; }
  // Speed of one track (all its entries, present and queued); 1 by default.
  void setTrackTimeScale(int track, float scale);
  float trackTimeScale(int track) const;

 private:
  struct Entry;
  struct Track {
    std::unique_ptr<Entry> current;  // owns its mixingFrom chain
    std::deque<std::unique_ptr<Entry>> queue;
    float timeScale = 1;
  };

  std::unique_ptr<Entry> makeEntry(const Animation* animation, bool loop,
                                   const Entry* previous) const;
  void setCurrent(Track& track, std::unique_ptr<Entry> entry);
  void updateTrack(Track& track, float dt);
  void applyTrack(Skeleton& skeleton, Track& track);
  void applyProperty(Skeleton& skeleton, int property);
  const Track* findTrack(int track) const;

  const AnimationStateData& data_;
  std::vector<Track> tracks_;
  float timeScale_ = 1;
  // Scratch, kept to avoid allocating per frame.
  std::vector<unsigned> stamps_;
  unsigned stamp_ = 0;
  std::vector<int> properties_;
  std::vector<Entry*> chain_;
  std::vector<float> weights_, times_;
};

}  // namespace engine::skeleton
