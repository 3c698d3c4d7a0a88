/*
 * Makes sound files in memory from generated samples. The Pcm16 functions produce interleaved
 * little-endian samples that can serve as the data of WavFile, which adds the chunks around them.
 * The Ogg functions take another path: they hand EncodeOgg a callback that gives the value of a
 * frame, and it runs the Vorbis encoder and collects the finished pages.
 */
#include "support/writer/sound_builder.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace kxw {

namespace {

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
// Byte by byte, as the numbers are: GCC 12 takes a range insert into an empty vector for an overflow.
void PutId(std::vector<uint8_t>* out, const char* id) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(id[i]));
}

void PutPage(std::vector<uint8_t>* out, const ogg_page& page) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> WavFile(const WavSpec& spec) {
  // A block_align of 0 means it is worked out: 2 channels of 16 bits give 4 bytes.
  const uint16_t block = spec.block_align ? spec.block_align : static_cast<uint16_t>(spec.channels * spec.bits / 8);
  std::vector<uint8_t> out;
  PutId(&out, "RIFF");
  // Placeholder for the RIFF size, filled in at the end when the length is known.
  Put32(&out, 0);
  PutId(&out, "WAVE");
  if (!spec.chunk_before_fmt.empty()) {
    // PutId reads four characters, so the chunk id must have that many.
    PutId(&out, spec.chunk_before_fmt.c_str());
    Put32(&out, 4);
    Put32(&out, 0);
  }
  PutId(&out, "fmt ");
  Put32(&out, 16);
  Put16(&out, spec.format_tag);
  Put16(&out, spec.channels);
  Put32(&out, spec.rate);
  Put32(&out, spec.rate * block);
  Put16(&out, block);
  Put16(&out, spec.bits);
  PutId(&out, "data");
  // The surplus is only declared: no bytes are added for it, and the RIFF size still reflects the
  // real length.
  Put32(&out, static_cast<uint32_t>(spec.data.size()) + (spec.declare_more_data ? 100000 : 0));
  out.insert(out.end(), spec.data.begin(), spec.data.end());
  // Chunks are padded to an even length, and the pad byte is not part of the chunk's size. With 3
  // data bytes and no extra chunk, the data size is 3, the file 48 bytes and the RIFF size 40.
  if (spec.data.size() % 2) out.push_back(0);
  const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
  std::memcpy(out.data() + 4, &riff, 4);
  return out;
}

std::vector<uint8_t> ConstantPcm16(uint32_t frames, uint16_t channels, int16_t value) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < frames * channels; ++i) Put16(&out, static_cast<uint16_t>(value));
  return out;
}

std::vector<uint8_t> RampPcm16(uint32_t frames, uint16_t channels) {
  std::vector<uint8_t> out;
  for (uint32_t f = 0; f < frames; ++f) {
    // The sample equals the frame number, so a position can be read back from the sound. It starts
    // again at 0 after 32767 and so stays non-negative as a signed sample.
    for (uint16_t c = 0; c < channels; ++c) Put16(&out, static_cast<uint16_t>(f % 32768));
  }
  return out;
}

std::vector<uint8_t> SinePcm16(uint32_t frames, uint16_t channels, uint32_t rate, double hz, double amplitude) {
  std::vector<uint8_t> out;
  for (uint32_t f = 0; f < frames; ++f) {
    const double v = amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * f / rate);
    // An amplitude of up to 1.0 keeps the rounded value within 16 bits. The casts carry negative
    // values over as two's complement.
    for (uint16_t c = 0; c < channels; ++c) Put16(&out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))));
  }
  return out;
}

namespace {

// Encodes `total` frames; `sample` gives the value of a frame (the same on every channel).
std::vector<uint8_t> EncodeOgg(uint32_t rate, uint16_t channels, long total, const std::function<float(long)>& sample,
                               int serial) {
  std::vector<uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Settings the encoder does not accept give an empty result.
  if (vorbis_encode_init_vbr(&vi, channels, static_cast<long>(rate), 0.4f) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  // Flushing ends the header pages here, so audio data begins on a fresh page as Vorbis in Ogg
  // requires.
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) PutPage(&out, page);

  long done = 0;
  bool eos = false;
  while (!eos) {
    // Feeds at most 1024 frames per round: 2500 frames go in as 1024, 1024 and 452, and the next
    // round has n = 0.
    const long n = total - done < 1024 ? total - done : 1024;
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (long i = 0; i < n; ++i) {
        const float v = sample(done + i);
        for (int c = 0; c < channels; ++c) buffer[c][i] = v;
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    } else {
      // Writing 0 frames tells the encoder that the input is over. It then marks its last packet,
      // and the page carrying that mark ends the loop.
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      // No packet is requested here, because the block goes through the bitrate manager, which
      // hands the packets out below.
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) {
          PutPage(&out, page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  // Cleared in reverse order of setup: the block depends on the DSP state, which in turn uses vi.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace

std::vector<uint8_t> OggTone(uint32_t rate, uint16_t channels, double seconds, double hz, double amplitude,
                             int serial) {
  // The frame count is cut to a whole number: 0.5 seconds at 44100 give 22050. Capturing by
  // reference works because the encoding finishes before this call returns.
  return EncodeOgg(
      rate, channels, static_cast<long>(seconds * rate),
      [&](long i) { return static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / rate)); }, serial);
}

std::vector<uint8_t> OggFromMono(const std::vector<float>& pcm, uint32_t rate) {
  // The total is the vector's size, so the callback's index stays within it.
  return EncodeOgg(
      rate, 1, static_cast<long>(pcm.size()), [&](long i) { return pcm[static_cast<size_t>(i)]; }, 1);
}

}  // namespace kxw
