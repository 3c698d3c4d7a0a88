// Thread state strings: header bytes 1..8, then every number as letters 'a'..'p' (two per byte, most
// significant first), then the running script's file name.
#include "script/vm/thread_state.h"

#include <cstring>

#include "script/errors/error_report.h"
#include "script/object_tree.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "script/vm/script_loader.h"
#include "script/vm/script_thread.h"

namespace {

// Appends at `n` without a bounds check; the caller provides enough room. One byte 0x2F becomes
// "cp" (2 and 15 counted from 'a'), and 300 in four bytes becomes "aaaaabcm".
struct Writer {
  char* out;
  int32_t n = 0;
  void Put(uint32_t value, int bytes) {
    for (int b = bytes - 1; b >= 0; --b) {
      const uint8_t v = static_cast<uint8_t>(value >> (8 * b));
      out[n++] = static_cast<char>('a' + (v >> 4));
      out[n++] = static_cast<char>('a' + (v & 15));
    }
  }
};

// Reads letters with every bound checked; `ok` turns false at the first fault and stays so.
struct Reader {
  const uint8_t* text;
  uint32_t length;
  uint32_t pos = 0;
  bool ok = true;
  uint32_t Take(int bytes) {
    uint32_t v = 0;
    for (int b = 0; b < bytes; ++b) {
      // The subtraction cannot wrap: `pos` starts at 8, after the header check has proved that
      // length, and moves by 2 only when two letters remain.
      if (!ok || length - pos < 2) {
        ok = false;
        return 0;
      }
      const uint8_t hi = static_cast<uint8_t>(text[pos] - 'a');
      const uint8_t lo = static_cast<uint8_t>(text[pos + 1] - 'a');
      // Characters below 'a' wrap round to large unsigned values, so one comparison rejects both
      // sides of the range.
      if (hi > 15 || lo > 15) {
        ok = false;
        return 0;
      }
      v = (v << 8) | static_cast<uint32_t>(hi << 4 | lo);
      pos += 2;
    }
    return v;
  }
  // A depth or saved depth: the stacks hold 64 entries.
  uint8_t Depth() {
    const uint32_t v = Take(1);
    // 64 itself is allowed: it means a full stack, with entries 0 to 63 in use.
    if (v > static_cast<uint32_t>(kThreadStackDepth)) ok = false;
    return static_cast<uint8_t>(v);
  }
};

// ASCII letters compare without regard to case; two-byte characters compare exactly.
bool SameNameIgnoringCase(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const uint8_t*>(a);
  const auto* y = reinterpret_cast<const uint8_t*>(b);
  while (*x && *y) {
    // Two-byte characters are stepped over as pairs, because a second byte can have the value of
    // an ASCII letter and must not be case-folded.
    if (LeadByteTable[*x]) {
      if (x[0] != y[0] || x[1] != y[1]) return false;
      // Both texts end right after a lead byte; stepping on by two would pass the terminator.
      if (!x[1]) return true;
      x += 2;
      y += 2;
      continue;
    }
    const uint8_t cx = (*x >= 'A' && *x <= 'Z') ? static_cast<uint8_t>(*x + 32) : *x;
    const uint8_t cy = (*y >= 'A' && *y <= 'Z') ? static_cast<uint8_t>(*y + 32) : *y;
    if (cx != cy) return false;
    ++x;
    ++y;
  }
  // The loop stops when either text ends, so they match only if both did.
  return *x == *y;
}

}  // namespace

// Writes each depth ahead of its entries, in the order DecodeThreadState reads them; the two must
// change together. With all depths 0 the result is 42 characters plus the name. Each block level
// adds 18, each call level 20 and each loop level 34.
int32_t EncodeThreadState(char* out, const ScriptThreadContext* c) {
  if (!out || !c) return -1;
  // The header, the letters and the name contain no zero byte, so the state can be handled as
  // ordinary text.
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(i + 1);
  Writer w{out, 8};
  const int b = c->block_depth, cd = c->call_depth, l = c->loop_depth;
  w.Put(static_cast<uint8_t>(b), 1);
  for (int k = 0; k < b && k < kThreadStackDepth; ++k) {
    w.Put(c->block_loop_depth[k], 1);
    w.Put(c->block_start[k], 4);
    w.Put(c->block_end[k], 4);
  }
  w.Put(c->reserved1, 1);
  w.Put(static_cast<uint8_t>(cd), 1);
  for (int k = 0; k < cd && k < kThreadStackDepth; ++k) {
    w.Put(c->call_block_depth[k], 1);
    w.Put(c->call_loop_depth[k], 1);
    w.Put(c->return_index[k], 4);
    w.Put(c->return_script[k], 4);
  }
  w.Put(static_cast<uint8_t>(l), 1);
  for (int k = 0; k < l && k < kThreadStackDepth; ++k) {
    w.Put(c->loop_block_depth[k], 1);
    w.Put(c->loop_body_start[k], 4);
    w.Put(c->loop_end[k], 4);
    // Only the low 32 bits are written. The decoder sign-extends them, so -1 is stored as
    // "pppppppp" and comes back as -1.
    w.Put(static_cast<uint32_t>(static_cast<uint64_t>(c->loop_counter[k])), 4);
    w.Put(static_cast<uint32_t>(static_cast<uint64_t>(c->loop_limit[k])), 4);
  }
  w.Put(c->reserved2, 1);
  w.Put(c->text_word1, 4);
  w.Put(c->pc, 4);
  // The script is stored by name, not number, and the decoder looks its number up in the current
  // name table.
  const char* name = ScriptNameOf(c->script);
  const uint32_t n = static_cast<uint32_t>(std::strlen(name));
  w.Put(n, 4);
  std::memcpy(out + w.n, name, n);
  return w.n + static_cast<int32_t>(n);
}

// Returns the number of characters consumed, 0 for a reported fault or -1 for a null argument.
// Fields the string does not carry, such as the run bytes, parameters and waits, keep the
// context's values.
int32_t DecodeThreadState(const char* text, uint32_t length, ScriptThreadContext* context) {
  if (!text || !context) return -1;
  const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
  for (uint32_t i = 0; i < 8; ++i) {
    if (i >= length || t[i] != i + 1) {
      RaiseError(900000, 1);
      return 0;
    }
  }
  // Read into a copy first: a damaged string never replaces the thread's position.
  static ScriptThreadContext c;
  // The copy is static because the parameter arrays make a context very large for the stack, so
  // calls must not overlap. String pointers are copied both ways unchanged, so their ownership
  // stays with the context.
  std::memcpy(&c, context, sizeof c);
  Reader r{t, length, 8};
  c.block_depth = static_cast<int8_t>(r.Depth());
  // A depth over 64 has already cleared `ok`, so the loop cannot index past the stacks.
  for (int k = 0; r.ok && k < c.block_depth; ++k) {
    c.block_loop_depth[k] = r.Depth();
    c.block_start[k] = r.Take(4);
    c.block_end[k] = r.Take(4);
  }
  c.reserved1 = static_cast<uint8_t>(r.Take(1));
  c.call_depth = static_cast<int8_t>(r.Depth());
  for (int k = 0; r.ok && k < c.call_depth; ++k) {
    c.call_block_depth[k] = r.Depth();
    c.call_loop_depth[k] = r.Depth();
    c.return_index[k] = r.Take(4);
    const uint32_t script = r.Take(4);
    // The number was written in four bytes but the field holds 16 bits, so larger values are
    // refused, not cut.
    if (script > 0xFFFF) r.ok = false;
    c.return_script[k] = static_cast<uint16_t>(script);
  }
  c.loop_depth = static_cast<int8_t>(r.Depth());
  for (int k = 0; r.ok && k < c.loop_depth; ++k) {
    c.loop_block_depth[k] = r.Depth();
    c.loop_body_start[k] = r.Take(4);
    c.loop_end[k] = r.Take(4);
    c.loop_counter[k] = static_cast<int32_t>(r.Take(4));
    c.loop_limit[k] = static_cast<int32_t>(r.Take(4));
  }
  c.reserved2 = static_cast<uint8_t>(r.Take(1));
  c.text_word1 = r.Take(4);
  c.pc = r.Take(4);
  const uint32_t n = r.Take(4);
  // One test covers every earlier read, since `ok` never turns true again, and also checks that
  // the name fits in the text.
  if (!r.ok || length - r.pos < n) {
    RaiseError(900000, 1);
    return 0;
  }
  // A longer name is cut to the limit and then looked up like any other.
  const uint32_t kept = n < static_cast<uint32_t>(kThreadStateNameMax) ? n : kThreadStateNameMax;
  char name[kThreadStateNameMax + 1];
  std::memcpy(name, t + r.pos, kept);
  name[kept] = '\0';
  // Advances by the full stored length, even when the name was cut.
  r.pos += n;
  uint32_t script = 0;
  while (script < ScriptFileCount &&
         !(ScriptNameTable && ScriptNameTable[script] && SameNameIgnoringCase(ScriptNameTable[script], name))) {
    ++script;
  }
  // Reaching ScriptFileCount means that no name matched.
  if (script >= ScriptFileCount || script > 0xFFFF) {
    RaiseErrorF(102130, 1, CommandName(kSlotThreadStart), name);
    return 0;
  }
  c.script = static_cast<uint16_t>(script);
  // The only write to the caller's context, made after every check has passed.
  std::memcpy(context, &c, sizeof c);
  return static_cast<int32_t>(r.pos);
}
