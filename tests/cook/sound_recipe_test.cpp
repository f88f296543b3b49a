// The recipe reader: what a recipe means once read, and a clear "<file>:<line>: what" for
// every kind of mistake.
#include <gtest/gtest.h>

#include <string>

#include "cook/sound/recipe.hpp"

namespace cook {
namespace {

// Uses most of a layer's words once, then checks the fields they fill. The second argument only
// names the text; nothing is read from disk.
TEST(SoundRecipe, ReadsAnEffect) {
  const Recipe r = parseRecipe(R"(# a test chime
sound mono 0.8
echo 0.1 0.3 0.2

layer
  wave sine
  pitch 0:C5 0.2:440   # a note glides to a frequency
  fm 3.5 0:1 0.4:0
  lowpass 0:500 0.3:2000 q 2
  vowel 0:a 0.2:o
  env 0.01 0.2 0.5 0.1
  time 0.1 0.3
  repeat 3 every 0.1
  jitter 2 0.5
end
)",
                               "chime.sound");
  // The name is the file name without its extension.
  EXPECT_EQ(r.name, "chime");
  EXPECT_EQ(r.channels, 1);
  EXPECT_DOUBLE_EQ(r.length, 0.8);
  EXPECT_FALSE(r.loop);
  EXPECT_FALSE(r.halfOfPair);
  EXPECT_DOUBLE_EQ(r.echo.delay, 0.1);
  ASSERT_EQ(r.layers.size(), 1u);
  const Layer& l = r.layers[0];
  EXPECT_EQ(l.wave, Wave::Sine);
  // Pitch is kept as a MIDI note number whether it was written as a note or in Hz: C5 is 72, and
  // 440 Hz is 69. The value from Hz goes through a logarithm, hence the tolerance on the next
  // line.
  EXPECT_DOUBLE_EQ(l.pitch.at(0), 72);
  EXPECT_NEAR(l.pitch.at(0.2), 69, 1e-9);
  EXPECT_NEAR(l.pitch.at(0.1), 70.5, 1e-9);  // halfway, in semitones
  EXPECT_DOUBLE_EQ(l.pitch.at(5), 69);       // held after the last key
  ASSERT_EQ(l.filters.size(), 1u);
  EXPECT_EQ(l.filters[0].kind, FilterKind::Lowpass);
  EXPECT_DOUBLE_EQ(l.filters[0].q, 2);
  EXPECT_DOUBLE_EQ(l.filters[0].cutoff.at(0.3), 2000);
  EXPECT_GT(l.formant[0].at(0), l.formant[0].at(0.2));  // a opens wider than o
  EXPECT_DOUBLE_EQ(l.env.sustain, 0.5);
  EXPECT_DOUBLE_EQ(l.start, 0.1);
  EXPECT_DOUBLE_EQ(l.hold, 0.3);
  EXPECT_EQ(l.repeat, 3);
  EXPECT_DOUBLE_EQ(l.every, 0.1);
}

// Covers the step grid: rows continued over several lines, holds, chords, rests, and the play list
// that sets the song's length.
TEST(SoundRecipe, ReadsASong) {
  const Recipe r = parseRecipe(R"(sound stereo loop
tempo 120 2
pair
instrument keys
  wave triangle
end
instrument drum
  noise white
end
pattern A
  keys C4:maj - - . | F#3 Bb3+D4 - .
  drum x . o .      | x . x .
  drum x x          # a row may go on over several lines
  keys . C5
end
pattern B
  keys C4 . . . . . . . . .
end
play A B^2 A
)",
                               "song.sound");
  EXPECT_TRUE(r.loop);
  EXPECT_TRUE(r.halfOfPair);
  EXPECT_EQ(r.channels, 2);
  ASSERT_EQ(r.patterns.size(), 2u);
  const Pattern& a = r.patterns[0];
  // The bar sign '|' takes no step. The first "keys" line has eight steps and its continuation two
  // more, and "drum" adds up to ten in the same way; rows of one pattern must agree.
  EXPECT_EQ(a.steps, 10);
  const auto& keys = a.rows.at("keys");
  ASSERT_EQ(keys.size(), 4u);
  // C4 is 60, and a major chord adds 4 and 7.
  EXPECT_EQ(keys[0].pitches, (std::vector<double>{60, 64, 67}));
  EXPECT_EQ(keys[0].steps, 3);                            // C4 held by two '-'
  EXPECT_EQ(keys[1].pitches, (std::vector<double>{54}));  // '#' inside a word is a sharp
  // The first line is C4, two holds and a rest, steps 0 to 3, then F#3 at 4, so the Bb3+D4 chord
  // falls on 5 and its hold makes it two steps long.
  EXPECT_EQ(keys[2].step, 5);
  EXPECT_EQ(keys[2].pitches, (std::vector<double>{58, 62}));
  EXPECT_EQ(keys[2].steps, 2);
  EXPECT_EQ(keys[3].step, 9);
  const auto& drum = a.rows.at("drum");
  ASSERT_EQ(drum.size(), 6u);
  // A plain hit carries no pitch of its own, so the list is empty and the instrument must supply
  // any pitch it needs.
  EXPECT_TRUE(drum[0].pitches.empty());
  // 'o' is a soft hit at half velocity. Rests make no entry, so index 1 is the hit at step 2.
  EXPECT_DOUBLE_EQ(drum[1].velocity, 0.5);
  EXPECT_EQ(drum[5].step, 9);
  ASSERT_EQ(r.play.size(), 3u);
  // `pattern` is an index into r.patterns, so B is 1, and the number after '^' becomes the
  // transpose.
  EXPECT_EQ(r.play[1].pattern, 1);
  EXPECT_EQ(r.play[1].transpose, 2);
  // 120 beats a minute with 2 steps a beat: 60 / 120 / 2 = 0.25 s.
  EXPECT_DOUBLE_EQ(r.stepSeconds(), 0.25);
  // Three patterns of ten steps each. A song gives no length itself; it follows from the play line
  // and the tempo.
  EXPECT_DOUBLE_EQ(r.length, 30 * 0.25);
}

// A carriage return left in place would become part of the last word on each line, and "pink"
// would not be recognised.
TEST(SoundRecipe, ReadsWindowsLineEnds) {
  const Recipe r = parseRecipe("sound mono 1\r\nlayer\r\n  noise pink\r\nend\r\n", "crlf.sound");
  EXPECT_EQ(r.layers.size(), 1u);
}

// The number is 12 * (octave + 1) plus the semitone, so C4 is 60 and B8 is 119. Anything else
// gives -1: letters outside A to G, lower case, a missing octave, or an octave above 8.
TEST(SoundRecipe, NoteNames) {
  const std::pair<const char*, double> cases[] = {
      {"C4", 60}, {"A4", 69}, {"F#3", 54}, {"Bb2", 46}, {"C0", 12}, {"B8", 119},
      {"H4", -1}, {"C9", -1}, {"C", -1},   {"c4", -1},  {"C#", -1}, {"C44", -1},
  };
  for (const auto& [name, midi] : cases) EXPECT_EQ(noteNumber(name), midi) << name;
}

TEST(SoundRecipe, MistakesNameTheFileAndLine) {
  const char* effect = "sound mono 1\nlayer\n  wave sine\n  pitch C4\n";
  const char* song = "sound stereo loop\ninstrument k\n  wave sine\nend\n";
  struct Case {
    std::string text;
    int line;
    const char* says;
  } cases[] = {
      {"layer\nend\n", 1, "starts with 'sound"},
      {"", 0, "empty recipe"},
      {"sound quad 1\n", 1, "channels must be"},
      {"sound mono 500\n", 1, "length 500 is out of range"},
      {"sound mono 1\nsound mono 1\n", 2, "given twice"},
      {"sound mono 1\n", 1, "no layer"},
      {"sound mono 1\nlevel peak -3\n", 2, "loudness by its kind"},
      {"sound mono 1\npair\n", 2, "only a song"},
      {"sound mono 1\nbeep\n", 2, "unknown word 'beep'"},
      {std::string(effect) + "  wav saw\nend\n", 5, "unknown word 'wav' in a layer"},
      {std::string(effect) + "  wave sawtooth\nend\n", 5, "unknown wave 'sawtooth'"},
      {std::string(effect) + "  env 0.1 0.1 2 0.1\nend\n", 5, "sustain 2 is out of range"},
      {std::string(effect) + "  env 0.1 0.1\nend\n", 5, "expected 'env <attack>"},
      {std::string(effect) + "  gain 0.1x\nend\n", 5, "'0.1x' is not a number"},
      {std::string(effect) + "  gain 1 2\nend\n", 5, "as time:value"},
      {std::string(effect) + "  gain 0.5:1 0.2:0\nend\n", 5, "must not go backwards"},
      {std::string(effect) + "  vowel 0:a 0.1:y\nend\n", 5, "unknown vowel 'y'"},
      {"sound mono 1\nlayer\n  wave sine\n  pitch H4\nend\n", 4, "neither a note name"},
      {"sound mono 1\nlayer\n  wave sine\nend\n", 4, "needs a 'pitch'"},
      {"sound mono 1\nlayer\n  gain 1\nend\n", 4, "has no source"},
      {effect, 2, "has no 'end'"},
      {std::string(song) + "pattern A\n  k C4 D4\n  k E4\n  q C4\nend\n", 8,
       "unknown instrument 'q'"},
      {std::string(song) + "instrument d\n  noise white\nend\npattern A\n  k C4 D4\n  d x\nend\n",
       11, "row 'd' has 1 steps but 'k' has 2"},
      {std::string(song) + "pattern A\n  k - C4\nend\n", 6, "'-' holds a note"},
      {std::string(song) + "pattern A\n  k C4 . -\nend\n", 6, "'-' holds a note"},
      {std::string(song) + "pattern A\n  k C4:huge\nend\n", 6, "unknown chord kind 'huge'"},
      {std::string(song) + "pattern A\n  k xx\nend\n", 6, "'xx' is not a note"},
      {std::string(song) + "pattern A\n  k x\nend\n", 6, "has no 'pitch'"},
      {std::string(song) + "pattern A\n  k C4\nend\nplay A B\n", 8, "unknown pattern 'B'"},
      {std::string(song) + "pattern A\n  k C4\nend\nplay A^30\n", 8,
       "transpose 30 is out of range"},
      {std::string(song) + "pattern A\n  k C4\nend\n", 7, "needs a 'play' line"},
      {std::string(song) + "pattern A\nend\n", 6, "pattern 'A' is empty"},
      {std::string(song) + "instrument k\n  noise white\nend\n", 5, "defined twice"},
  };
  for (const Case& c : cases) {
    // Prints the recipe text with a failure, since the cases have no names.
    SCOPED_TRACE(c.text);
    try {
      parseRecipe(c.text, "dir/bad.sound");
      // Reached only when the parser accepts the text. It does not stop the loop, so the remaining
      // cases still run.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("dir/bad.sound:" + std::to_string(c.line) + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
  }
}

// There is no line to report when the file cannot be read, so the message must at least contain
// the path.
TEST(SoundRecipe, MissingFileIsNamed) {
  try {
    loadRecipe("/nonexistent/moo.sound");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/moo.sound"), std::string::npos);
  }
}

}  // namespace
}  // namespace cook
