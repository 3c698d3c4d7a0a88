// The bounded formatter for error and notice texts. The texts come from the game's files, so a
// conversion can only ever print one of the typed arguments handed in; nothing is read from a
// variadic list.
#include <charconv>
#include <cstring>

#include "script/errors/error_report.h"

namespace {

struct Out {
  char* p;
  size_t cap;  // room for text, the NUL excluded
  size_t n;
  void Put(char c) {
    if (n < cap) p[n++] = c;
  }
  void Put(const char* s, size_t len) {
    for (size_t i = 0; i < len; ++i) Put(s[i]);
  }
  void Pad(char c, size_t count) {
    for (size_t i = 0; i < count; ++i) Put(c);
  }
};

struct Spec {
  bool left = false, zero = false, space = false, plus = false, alt = false;
  size_t width = 0;
  bool has_prec = false;
  size_t prec = 0;
  int narrow = 0;  // 1 'h' (16-bit), 2 'hh' (8-bit)
};

// Digits of `v` in `base` into buf (no sign); returns the length.
size_t Digits(char* buf, uint64_t v, int base, bool upper) {
  char tmp[32];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, v, base);
  size_t len = static_cast<size_t>(r.ptr - tmp);
  for (size_t i = 0; i < len; ++i) buf[i] = upper && tmp[i] >= 'a' ? static_cast<char>(tmp[i] - 32) : tmp[i];
  return len;
}

void PutInteger(Out* o, const Spec& sp, char conv, int64_t value) {
  bool is_signed = conv == 'd' || conv == 'i';
  uint64_t mag;
  bool negative = false;
  if (sp.narrow == 1) value = is_signed ? static_cast<int16_t>(value) : static_cast<uint16_t>(value);
  if (sp.narrow == 2) value = is_signed ? static_cast<int8_t>(value) : static_cast<uint8_t>(value);
  if (is_signed && value < 0) {
    negative = true;
    mag = 0 - static_cast<uint64_t>(value);
  } else {
    mag = static_cast<uint64_t>(value);
  }
  char digits[32];
  size_t nd = 0;
  if (!(sp.has_prec && sp.prec == 0 && mag == 0)) {
    nd = Digits(digits, mag, conv == 'x' || conv == 'X' ? 16 : 10, conv == 'X');
  }
  char prefix[3];
  size_t np = 0;
  if (negative) {
    prefix[np++] = '-';
  } else if (is_signed && sp.plus) {
    prefix[np++] = '+';
  } else if (is_signed && sp.space) {
    prefix[np++] = ' ';
  }
  if (sp.alt && (conv == 'x' || conv == 'X') && mag != 0) {
    prefix[np++] = '0';
    prefix[np++] = conv;
  }
  size_t prec = sp.has_prec && sp.prec > nd ? sp.prec : nd;
  size_t body = np + prec;
  size_t fill = sp.width > body ? sp.width - body : 0;
  if (!sp.left && !(sp.zero && !sp.has_prec)) o->Pad(' ', fill);
  o->Put(prefix, np);
  if (!sp.left && sp.zero && !sp.has_prec) o->Pad('0', fill);
  o->Pad('0', prec - nd);
  o->Put(digits, nd);
  if (sp.left) o->Pad(' ', fill);
}

void PutText(Out* o, const Spec& sp, const char* s, size_t len) {
  if (sp.has_prec && sp.prec < len) len = sp.prec;
  size_t fill = sp.width > len ? sp.width - len : 0;
  if (!sp.left) o->Pad(' ', fill);
  o->Put(s, len);
  if (sp.left) o->Pad(' ', fill);
}

// Parses a width or precision; returns false on absurd values (treated as a bad conversion).
bool ParseCount(const char** f, size_t* out) {
  size_t v = 0;
  while (**f >= '0' && **f <= '9') {
    v = v * 10 + static_cast<size_t>(**f - '0');
    if (v > 1024) return false;
    ++*f;
  }
  *out = v;
  return true;
}

}  // namespace

size_t FormatErrorText(char* out, size_t cap, const char* fmt, const ErrorArg* args, size_t nargs) {
  if (cap == 0) return 0;
  Out o{out, cap - 1, 0};
  size_t next = 0;
  const char* f = fmt ? fmt : "";
  while (*f) {
    if (*f != '%') {
      o.Put(*f++);
      continue;
    }
    const char* start = f++;
    if (*f == '%') {
      o.Put('%');
      ++f;
      continue;
    }
    Spec sp;
    for (;; ++f) {
      if (*f == '-')
        sp.left = true;
      else if (*f == '0')
        sp.zero = true;
      else if (*f == ' ')
        sp.space = true;
      else if (*f == '+')
        sp.plus = true;
      else if (*f == '#')
        sp.alt = true;
      else
        break;
    }
    bool ok = ParseCount(&f, &sp.width);
    if (ok && *f == '.') {
      ++f;
      sp.has_prec = true;
      ok = ParseCount(&f, &sp.prec);
    }
    // Length forms: every argument is 64-bit already, only h and hh narrow the value.
    if (ok) {
      if (f[0] == 'h' && f[1] == 'h') {
        sp.narrow = 2;
        f += 2;
      } else if (f[0] == 'h') {
        sp.narrow = 1;
        ++f;
      } else if (f[0] == 'l' && f[1] == 'l') {
        f += 2;
      } else if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
        f += 3;
      } else if (f[0] == 'I' && f[1] == '3' && f[2] == '2') {
        f += 3;
      } else if (*f == 'l' || *f == 'z' || *f == 'j' || *f == 't' || *f == 'q' || *f == 'L') {
        ++f;
      }
    }
    char conv = ok ? *f : 0;
    bool wants_int = conv == 'd' || conv == 'i' || conv == 'u' || conv == 'x' || conv == 'X' || conv == 'c';
    bool wants_str = conv == 's';
    if (!wants_int && !wants_str) {
      // Not a conversion we print: copy it as it stands (an unknown letter included).
      if (*f) ++f;
      o.Put(start, static_cast<size_t>(f - start));
      continue;
    }
    ++f;
    if (next >= nargs || (wants_int && args[next].kind != ErrorArg::kInt) ||
        (wants_str && args[next].kind != ErrorArg::kStr)) {
      if (next < nargs) ++next;  // keep later arguments in their places
      o.Put(start, static_cast<size_t>(f - start));
      continue;
    }
    const ErrorArg& a = args[next++];
    if (conv == 'c') {
      char c = static_cast<char>(a.i);
      PutText(&o, Spec{sp.left, false, false, false, false, sp.width, false, 0, 0}, &c, 1);
    } else if (wants_int) {
      PutInteger(&o, sp, conv, a.i);
    } else {
      const char* s = a.s ? a.s : "(null)";
      PutText(&o, sp, s, std::strlen(s));
    }
  }
  out[o.n] = '\0';
  return o.n;
}
