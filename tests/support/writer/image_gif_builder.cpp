/*
 * Encodes colour indexes as GIF LZW and wraps them in a complete file. GifLzwEncode grows a string
 * table and sends its codes through WidthTracker, which picks each code's width and passes it to
 * GifCodePacker for bit packing. GifSubBlocks then splits the packed bytes, and BuildGif places
 * them after the screen, palette and extension data. Encoder table and width tracker must be reset
 * together at each clear code, or the stream stops matching what a decoder expects.
 */
#include "support/writer/image_gif_builder.h"

#include <map>
#include <utility>

namespace kxw {

// Fewer than 8 bits stay pending between calls, so a 12-bit code needs at most 19 bits of bits_.
// The code must fit its width, as higher bits would spill into the next code. Put(5, 3) then
// Put(2, 3) leaves 5 | 2 << 3 = 21 in six pending bits.
void GifCodePacker::Put(uint32_t code, int width) {
  bits_ |= code << count_;
  count_ += width;
  while (count_ >= 8) {
    bytes_.push_back(static_cast<uint8_t>(bits_));
    bits_ >>= 8;
    count_ -= 8;
  }
}

// Unused high bits of the last byte are zero. The bytes are moved out and the bit state cleared.
std::vector<uint8_t> GifCodePacker::Finish() {
  if (count_ > 0) bytes_.push_back(static_cast<uint8_t>(bits_));
  bits_ = 0;
  count_ = 0;
  return std::move(bytes_);
}

namespace {

// Tracks the width a decoder expects: every code read moves the next free code on, and passing
// the current width's limit widens the next code, up to 12 bits.
struct WidthTracker {
  int min_code_size;
  int width = 0;
  uint32_t limit = 0;
  uint32_t next_free = 0;
  int max_width = 0;

  // For a minimum code size of 8 this gives width 9, limit 512 and next_free 258, as 256 and 257
  // are the clear and end codes.
  void Reset() {
    width = min_code_size + 1;
    limit = 1u << width;
    next_free = (1u << min_code_size) + 2;
  }
  void Emit(GifCodePacker& packer, uint32_t code) {
    packer.Put(code, width);
    if (width > max_width) max_width = width;
    ++next_free;
    // The count runs one ahead of a decoder's table, since the first code after a clear adds no
    // entry there; hence > and not >=. With 8-bit indexes the 255th code brings next_free to 513,
    // and the next code is 10 bits wide.
    if (next_free > limit && width < 12) {
      limit <<= 1;
      ++width;
    }
  }
};

}  // namespace

std::vector<uint8_t> GifLzwEncode(const std::vector<uint8_t>& indexes, int min_code_size, const GifLzwOptions& options,
                                  int* max_width_seen) {
  const uint32_t clear = 1u << min_code_size;
  const uint32_t end = clear + 1;
  GifCodePacker packer;
  WidthTracker widths{min_code_size};
  // Needed even without a leading clear code, because the first data code already takes its width
  // from here.
  widths.Reset();
  std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
  uint32_t next_entry = clear + 2;
  int since_clear = 0;
  auto emit_clear = [&] {
    // The clear code itself still goes out at the old width; only the codes after it use the reset
    // one.
    widths.Emit(packer, clear);
    widths.Reset();
    table.clear();
    next_entry = clear + 2;
    since_clear = 0;
  };
  if (options.clear_first) emit_clear();
  if (!indexes.empty()) {
    uint32_t current = indexes[0];
    // Runs one step past the last index so that the string still held in current is emitted.
    // Indexes 1, 1, 1 at size 8 give code 1, store the pair (1, 1) as 258, then emit 258.
    for (size_t i = 1; i <= indexes.size(); ++i) {
      if (i < indexes.size()) {
        auto found = table.find({current, indexes[i]});
        if (found != table.end()) {
          current = found->second;
          continue;
        }
      }
      widths.Emit(packer, current);
      ++since_clear;
      // Must come before the table insert, which would read past the end of indexes.
      if (i == indexes.size()) break;
      // Codes stop at 4095; without a clear, the full table stays in use unchanged.
      if (next_entry < 4096) table[{current, indexes[i]}] = next_entry++;
      if ((next_entry >= 4096 && options.clear_when_full) ||
          (options.clear_every > 0 && since_clear >= options.clear_every)) {
        emit_clear();
      }
      // The new string is a single index, whose code exists in an empty table too, so a clear just
      // before it does no harm.
      current = indexes[i];
    }
  }
  if (options.end_code) widths.Emit(packer, end);
  if (max_width_seen) *max_width_seen = widths.max_width;
  return packer.Finish();
}

// Cuts 300 bytes into blocks of 255 and 45; empty data gives the terminator alone. block_size must
// be 1 to 255: zero would never advance, and a larger length would not fit its byte.
std::vector<uint8_t> GifSubBlocks(const std::vector<uint8_t>& data, size_t block_size) {
  std::vector<uint8_t> out;
  for (size_t pos = 0; pos < data.size(); pos += block_size) {
    const size_t n = std::min(block_size, data.size() - pos);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<long>(pos), data.begin() + static_cast<long>(pos + n));
  }
  out.push_back(0);
  return out;
}

std::vector<uint8_t> GifExtension(uint8_t label, const std::vector<std::vector<uint8_t>>& blocks) {
  std::vector<uint8_t> out = {0x21, label};
  for (const auto& b : blocks) {
    out.push_back(static_cast<uint8_t>(b.size()));
    out.insert(out.end(), b.begin(), b.end());
  }
  out.push_back(0);
  return out;
}

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// The size field of a colour table flag byte: 2^(field + 1) entries.
uint8_t TableSizeField(size_t entries) {
  // Finds the smallest table that holds the entries, capped at 256: 5 entries pass sizes 2 and 4
  // and stop at 8, field 2.
  uint8_t field = 0;
  while ((size_t{2} << field) < entries && field < 7) ++field;
  return field;
}

// Pads with black up to the size the flag byte declares, so 5 entries gain 3 more. A table must
// not exceed 256 entries, or the padding count wraps around.
void PutTable(std::vector<uint8_t>& out, const std::vector<uint8_t>& table) {
  const size_t entries = table.size() / 3;
  out.insert(out.end(), table.begin(), table.end());
  out.resize(out.size() + ((size_t{2} << TableSizeField(entries)) - entries) * 3, 0);
}

// Reorders rows into the four GIF passes; a height of 10 gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9. The
// indexes must hold width * height values.
std::vector<uint8_t> InterlacedOrder(const GifImageFixture& image) {
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  std::vector<uint8_t> out;
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < image.height; y += kStep[pass]) {
      const auto row = image.indexes.begin() + static_cast<long>(y) * image.width;
      out.insert(out.end(), row, row + image.width);
    }
  }
  return out;
}

}  // namespace

std::vector<uint8_t> BuildGif(const GifFixture& f) {
  std::vector<uint8_t> out(f.signature.begin(), f.signature.end());
  Put16(out, f.width);
  Put16(out, f.height);
  const bool global = !f.global_palette.empty();
  out.push_back(static_cast<uint8_t>(global ? 0x80 | TableSizeField(f.global_palette.size() / 3) : 0));
  out.push_back(0);  // background
  out.push_back(0);  // aspect
  if (global) PutTable(out, f.global_palette);
  if (f.loop_count >= 0) {
    std::vector<uint8_t> id = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    std::vector<uint8_t> data = {1, static_cast<uint8_t>(f.loop_count), static_cast<uint8_t>(f.loop_count >> 8)};
    const auto ext = GifExtension(0xFF, {id, data});
    out.insert(out.end(), ext.begin(), ext.end());
  }
  for (const GifImageFixture& image : f.images) {
    out.insert(out.end(), image.before.begin(), image.before.end());
    if (image.has_control) {
      const GifGraphicControl& c = image.control;
      const std::vector<uint8_t> block = {static_cast<uint8_t>((c.disposal << 2) | (c.transparent ? 1 : 0)),
                                          static_cast<uint8_t>(c.delay), static_cast<uint8_t>(c.delay >> 8),
                                          c.transparent_index};
      const auto ext = GifExtension(0xF9, {block});
      out.insert(out.end(), ext.begin(), ext.end());
    }
    out.push_back(0x2C);
    Put16(out, image.left);
    Put16(out, image.top);
    Put16(out, image.width);
    Put16(out, image.height);
    const bool local = !image.local_palette.empty();
    out.push_back(static_cast<uint8_t>((local ? 0x80 | TableSizeField(image.local_palette.size() / 3) : 0) |
                                       (image.interlaced ? 0x40 : 0)));
    if (local) PutTable(out, image.local_palette);
    out.push_back(static_cast<uint8_t>(image.min_code_size));
    // Raw data must bring its own block lengths and terminator, as nothing is added around it.
    if (image.raw_data) {
      out.insert(out.end(), image.data.begin(), image.data.end());
    } else {
      const auto order = image.interlaced ? InterlacedOrder(image) : image.indexes;
      const auto blocks = GifSubBlocks(GifLzwEncode(order, image.min_code_size, image.lzw));
      out.insert(out.end(), blocks.begin(), blocks.end());
    }
  }
  out.insert(out.end(), f.after.begin(), f.after.end());
  if (f.trailer) out.push_back(0x3B);
  return out;
}

}  // namespace kxw
