/*
 * Encodes samples to MP3 bytes in memory and decodes an MP3 file back to float samples. Each call
 * owns its own LAME or mpg123 handle, and the threads share only the setup lock. Encoding depends
 * on its order: settings, initialisation, chunks, flush, and last the Info frame.
 */
#include "cook/sound/mp3.hpp"

#include <lame/lame.h>
#include <mpg123.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace cook {

namespace {
// LAME fills some shared tables the first time it is set up; the cook encodes on several threads.
std::mutex lameSetup;
}  // namespace

std::vector<unsigned char> encodeMp3(const Audio& audio) {
  std::unique_lock setup(lameSetup);
  std::unique_ptr<lame_global_flags, decltype(&lame_close)> lame(lame_init(), &lame_close);
  if (!lame) throw std::runtime_error("mp3: the encoder could not start");
  const bool stereo = audio.channels == 2;
  lame_set_num_channels(lame.get(), audio.channels);
  lame_set_in_samplerate(lame.get(), kSampleRate);
  lame_set_out_samplerate(lame.get(), kSampleRate);
  lame_set_brate(lame.get(), stereo ? 128 : 96);
  lame_set_mode(lame.get(), stereo ? JOINT_STEREO : MONO);
  lame_set_quality(lame.get(), 5);
  lame_set_bWriteVbrTag(lame.get(), 1);  // the Info frame carries delay and padding: gapless loops
  lame_set_write_id3tag_automatic(lame.get(), 0);
  if (lame_init_params(lame.get()) < 0) throw std::runtime_error("mp3: bad encoder settings");
  // Encoding runs outside the lock, so threads wait for each other only during setup. A throw
  // above releases it through the destructor.
  setup.unlock();

  const int frames = static_cast<int>(audio.frames());
  // One second of mono, 44100 frames, reserves 55125 + 7200 + 16384 = 78709 bytes. The real size
  // is known only after the flush.
  std::vector<unsigned char> out(static_cast<std::size_t>(1.25 * frames + 7200 + 16384));
  int used = 0;
  constexpr int kChunk = 8192;
  std::vector<float> left(kChunk), right(kChunk);
  for (int f = 0; f < frames; f += kChunk) {
    const int n = std::min(kChunk, frames - f);
    // LAME takes one buffer per channel, so interleaved stereo is split: frame 3 comes from
    // samples 6 and 7. Mono fills both buffers alike.
    for (int i = 0; i < n; ++i) {
      left[i] = audio.samples[(f + i) * audio.channels];
      right[i] = stereo ? audio.samples[(f + i) * 2 + 1] : left[i];
    }
    const int wrote =
        lame_encode_buffer_ieee_float(lame.get(), left.data(), right.data(), n, out.data() + used,
                                      static_cast<int>(out.size()) - used);
    if (wrote < 0) throw std::runtime_error("mp3: encoding failed (" + std::to_string(wrote) + ")");
    used += wrote;
  }
  // LAME holds back samples until a frame is full; without the flush the sound would lose its end.
  const int flushed =
      lame_encode_flush(lame.get(), out.data() + used, static_cast<int>(out.size()) - used);
  if (flushed < 0) throw std::runtime_error("mp3: flushing the encoder failed");
  used += flushed;
  out.resize(used);
  // The first frame was kept free for the Info tag, known only now.
  unsigned char tag[2880];
  const std::size_t tagSize = lame_get_lametag_frame(lame.get(), tag, sizeof tag);
  // Overwrites in place, so the length stays the same; a size of 0 leaves the stream as it is.
  if (tagSize > 0 && tagSize <= out.size()) std::copy(tag, tag + tagSize, out.begin());
  return out;
}

DecodedMp3 decodeMp3(const std::filesystem::path& file) {
  const std::string name = file.string();
  auto fail = [&](const std::string& what) { return std::runtime_error(name + ": " + what); };
#if MPG123_API_VERSION < 46
  mpg123_init();
#endif
  int err = MPG123_OK;
  std::unique_ptr<mpg123_handle, decltype(&mpg123_delete)> h(mpg123_new(nullptr, &err),
                                                             &mpg123_delete);
  if (!h) throw fail("the decoder could not start");
  mpg123_param(h.get(), MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
  // Clearing the formats and allowing only 32-bit floats is what makes the cast to float in the
  // read loop valid.
  mpg123_format_none(h.get());
  for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
    mpg123_format(h.get(), rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  if (mpg123_open(h.get(), name.c_str()) != MPG123_OK) throw fail("cannot open the mp3");
  DecodedMp3 d;
  int encoding = 0;
  if (mpg123_getformat(h.get(), &d.rate, &d.channels, &encoding) != MPG123_OK)
    throw fail("not an mp3 (" + std::string(mpg123_strerror(h.get())) + ")");
  std::vector<unsigned char> buf(1 << 16);
  for (;;) {
    std::size_t done = 0;
    err = mpg123_read(h.get(), buf.data(), buf.size(), &done);
    const auto* f = reinterpret_cast<const float*>(buf.data());
    // Samples are appended before the status is checked, because a read can deliver its last bytes
    // together with MPG123_DONE.
    d.samples.insert(d.samples.end(), f, f + done / sizeof(float));
    if (err == MPG123_DONE) break;
    if (err == MPG123_NEW_FORMAT) continue;
    if (err != MPG123_OK)
      throw fail("decoding failed (" + std::string(mpg123_strerror(h.get())) + ")");
  }
  mpg123_close(h.get());
  return d;
}

}  // namespace cook
