#include "platform/text_sjis.h"

#include <iconv.h>

#include <cerrno>

namespace {

// Converts with iconv, replacing what cannot be converted by '?'. `step_bad` says how many input
// bytes an invalid sequence covers.
std::string Convert(const char* to, const char* from, std::string_view in, size_t (*step_bad)(std::string_view rest)) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  out.reserve(in.size() * 2 + 4);
  char buf[1024];
  size_t pos = 0;
  while (pos < in.size()) {
    char* ip = const_cast<char*>(in.data() + pos);
    size_t il = in.size() - pos;
    char* op = buf;
    size_t ol = sizeof buf;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    out.append(buf, static_cast<size_t>(op - buf));
    pos = in.size() - il;
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a truncated character at the end): replace and step over it.
    size_t n = step_bad(in.substr(pos));
    if (errno == EINVAL && pos + n >= in.size()) break;  // a lone lead byte at the end is dropped
    out.push_back('?');
    pos += n;
  }
  iconv_close(cd);
  return out;
}

size_t StepSjis(std::string_view rest) {
  unsigned char c = static_cast<unsigned char>(rest[0]);
  bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
  return lead && rest.size() >= 2 ? 2 : 1;
}

size_t StepUtf8(std::string_view rest) {
  unsigned char c = static_cast<unsigned char>(rest[0]);
  size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  size_t i = 1;
  while (i < n && i < rest.size() && (static_cast<unsigned char>(rest[i]) & 0xC0) == 0x80) ++i;
  return i;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view sjis) { return Convert("UTF-8", "CP932", sjis, StepSjis); }

std::string Utf8ToCp932(std::string_view utf8) { return Convert("CP932", "UTF-8", utf8, StepUtf8); }
