// Loudness as listeners hear it: integrated loudness (K-weighted, gated, in LUFS) and true peak
// (4x oversampled, in dBTP), measured the way EBU R128 does, and the cook's loudness targets by
// kind of sound, all in one place. matchLoudness() brings a sound to its target and keeps its
// true peak under the ceiling with a gentle look-ahead limiter.
#pragma once

#include <string>

#include "cook/sound/recipe.hpp"
#include "cook/sound/synth.hpp"

namespace cook {

enum class SoundKind { Voice, Effect, Music, MusicHalf };

// The game's balance: voices and effects one level, music well under them; a song that the game
// plays together with another (its other half) sits 3 LU lower, so the pair sounds as one song.
inline constexpr double kVoiceLufs = -16;
inline constexpr double kEffectLufs = -16;
inline constexpr double kMusicLufs = -23;
inline constexpr double kHalfOfPairLu = -3;
inline constexpr double kTruePeakCeiling = -1;   // dBTP, after MP3 encoding
inline constexpr double kLoudnessTolerance = 1;  // LU either side of the target
// The synthesiser aims a little under the ceiling: encoding moves peaks by a few tenths of a dB.
inline constexpr double kRenderCeiling = kTruePeakCeiling - 0.5;

// A song is music (half of a pair when its recipe says `pair`); a sound in a `voices` folder is
// a voice; anything else is an effect.
SoundKind kindOf(const Recipe& recipe);
double targetLufs(SoundKind kind);
const char* kindName(SoundKind kind);

struct Loudness {
  double integrated = -70;  // LUFS; a sound under 400 ms is one block of its own length
  double truePeak = -120;   // dBTP
};

// `loop`: the sound repeats, so the oversampling filter wraps round its ends.
Loudness measureLoudness(const Audio& audio, bool loop);

// Scales the sound to `lufs` (within 0.1 LU) with its true peak at most `ceilingDbtp`, limiting
// only the peaks that would pass it. Silence stays silence.
void matchLoudness(Audio& audio, bool loop, double lufs, double ceilingDbtp);

}  // namespace cook
