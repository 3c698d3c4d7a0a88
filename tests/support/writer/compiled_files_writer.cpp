/*
 * Builds the compiled data files in memory, one function per format, each returning the finished
 * bytes. Every format opens with a block of zero bytes, followed by fixed-width fields and counted
 * lists in the order of the Put calls, so that order is the file layout. Some parameters override
 * a count or length, which lets a caller produce a file whose header disagrees with its contents.
 */
#include "support/writer/compiled_files_writer.h"

#include "support/writer/bytes.h"

#include <algorithm>
#include <cstring>

#include "script/data/crc32.h"

namespace kxw {

namespace {

// Sorting, the first-index table and the stored hash all go through this function, so they agree
// on the order. The hash covers the name's bytes without a terminator.
uint32_t NameHash(const std::string& name) { return Crc32(name.data(), name.size()); }

}  // namespace

std::vector<uint8_t> VariableCountFile(uint32_t variable_count, uint32_t value, uint32_t version) {
  std::vector<uint8_t> out(4, 0);
  Put<uint32_t>(&out, version);
  Put<uint32_t>(&out, variable_count);
  Put<uint32_t>(&out, value);
  return out;
}

// The count is the highest script number plus one, not the number of entries: scripts 0 and 5 give
// 6. A declared_count of 0 or more is written instead, and an empty list gives 0.
std::vector<uint8_t> ScriptListFile(const std::vector<ScriptListEntry>& scripts, int64_t declared_count) {
  std::vector<uint8_t> out(8, 0);
  uint32_t count = 0;
  for (const ScriptListEntry& s : scripts) count = std::max(count, s.number + 1);
  Put<uint32_t>(&out, declared_count < 0 ? count : static_cast<uint32_t>(declared_count));
  for (const ScriptListEntry& s : scripts) {
    Put<uint32_t>(&out, s.number);
    Put<uint32_t>(&out, static_cast<uint32_t>(s.name.size()));
    out.insert(out.end(), s.name.begin(), s.name.end());
    out.insert(out.end(), 16, 0);
  }
  return out;
}

// Each record has 7 fixed bytes, then 4 per dimension, then a value that depends on the type. A
// plain integer without dimensions takes 7 + 8 = 15 bytes; types other than 1, 2 and 3 end after
// the dimensions.
std::vector<uint8_t> DeclarationFile(const std::vector<VarDecl>& decls) {
  std::vector<uint8_t> out(8, 0);
  Put<uint16_t>(&out, static_cast<uint16_t>(decls.size()));
  for (const VarDecl& d : decls) {
    Put<int8_t>(&out, d.scope);
    Put<uint16_t>(&out, d.script);
    Put<uint16_t>(&out, d.var);
    Put<uint8_t>(&out, d.type);
    Put<uint8_t>(&out, static_cast<uint8_t>(d.dims.size()));
    for (uint32_t size : d.dims) Put<uint32_t>(&out, size);
    if (d.type == 1) Put<int64_t>(&out, d.int_value);
    if (d.type == 2) Put<double>(&out, d.float_value);
    if (d.type == 3) {
      // The length has 16 bits, so the text must stay within 65535 bytes for the field to match.
      Put<uint16_t>(&out, static_cast<uint16_t>(d.text.size()));
      out.insert(out.end(), d.text.bytes().begin(), d.text.bytes().end());
    }
  }
  return out;
}

std::vector<uint8_t> EngineConfigFile(const EngineConfigSpec& c) {
  std::vector<uint8_t> out(16, 0);
  Put<int32_t>(&out, c.width);
  Put<int32_t>(&out, c.height);
  Put<uint32_t>(&out, c.show_at_first_frame);
  out.insert(out.end(), c.image_ext_order, c.image_ext_order + 8);
  out.insert(out.end(), c.sound_ext_order, c.sound_ext_order + 4);
  Put<int32_t>(&out, c.frame_thread);
  Put<uint32_t>(&out, c.debug);
  Put<uint32_t>(&out, c.sound);
  Put<uint32_t>(&out, c.resizable);
  Put<uint32_t>(&out, c.framed);
  Put<uint32_t>(&out, 0);
  // Only the length field is overridden. With title_length 0 the field says 0, yet the title's
  // bytes still follow.
  Put<uint16_t>(&out,
                static_cast<uint16_t>(c.title_length >= 0 ? c.title_length : static_cast<int32_t>(c.title.size())));
  out.insert(out.end(), c.title.begin(), c.title.end());
  return out;
}

std::vector<LabelSpec> SortLabels(std::vector<LabelSpec> labels) {
  // The sort is stable, so labels with equal hashes keep their input order and their indices stay
  // predictable.
  std::stable_sort(labels.begin(), labels.end(),
                   [](const LabelSpec& a, const LabelSpec& b) { return NameHash(a.name) < NameHash(b.name); });
  return labels;
}

// Sorts its own copy, so callers may pass labels in any order but must take indices from
// SortLabels.
std::vector<uint8_t> LabelFile(const std::vector<LabelSpec>& unsorted) {
  const std::vector<LabelSpec> labels = SortLabels(unsorted);
  std::vector<uint8_t> out(8, 0);
  Put<uint32_t>(&out, static_cast<uint32_t>(labels.size()));
  // First index per top byte of the hash: the first label whose top byte is at least that value.
  for (uint32_t top = 0; top < 256; ++top) {
    // The scan relies on the ascending hash order. With top bytes 0x10, 0x10 and 0x80, entries up
    // to 0x10 hold 0, entries 0x11 to 0x80 hold 2, and higher ones hold 3, the label count.
    uint32_t first = 0;
    while (first < labels.size() && (NameHash(labels[first].name) >> 24) < top) ++first;
    Put<uint32_t>(&out, first);
  }
  for (const LabelSpec& l : labels) {
    // The name length is a single byte, so a name can have at most 255 bytes.
    Put<uint8_t>(&out, static_cast<uint8_t>(l.name.size()));
    out.insert(out.end(), l.name.begin(), l.name.end());
    Put<uint32_t>(&out, NameHash(l.name));
    Put<uint32_t>(&out, l.instruction);
    Put<uint16_t>(&out, l.script);
    Put<int8_t>(&out, l.block_depth);
    Put<int8_t>(&out, l.loop_depth);
  }
  return out;
}

}  // namespace kxw
