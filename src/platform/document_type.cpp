/*
 * Decides whether an open file is a document to show, by asking a replaceable backend for its
 * types by name and by leading bytes and checking each against a fixed list. Any doubt, such as a
 * read error or an unknown type, gives false.
 */
#include "platform/document_type.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::vector<std::string> NoNameTypes(void*, const std::string&) { return {}; }
std::string NoContentType(void*, const std::string&) { return ""; }

const DocumentTypeBackend kNoDatabase = {NoNameTypes, NoContentType, nullptr};
std::atomic<const DocumentTypeBackend*> g_backend{&kNoDatabase};

// Loops because pread may return fewer bytes than asked.
bool ReadHead(int fd, std::string* head) {
  head->resize(kDocumentHeadBytes);
  size_t got = 0;
  while (got < head->size()) {
    const ssize_t n = pread(fd, head->data() + got, head->size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  // Cuts the buffer to what was read: a 100-byte file gives a 100-byte head, without zero padding.
  head->resize(got);
  return true;
}

}  // namespace

void SetDocumentTypeBackend(const DocumentTypeBackend* backend) {
  g_backend.store(backend ? backend : &kNoDatabase, std::memory_order_release);
}

bool IsShownType(std::string_view type) {
  for (std::string_view exact : {"text/plain", "text/html", "application/pdf"}) {
    if (type == exact) return true;
  }
  for (std::string_view family : {"image/", "audio/", "video/"}) {
    // A bare "image/" with no subtype is refused.
    if (type.size() > family.size() && type.substr(0, family.size()) == family) return true;
  }
  return false;
}

bool IsShownDocument(int fd, const std::string& name) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const DocumentTypeBackend* b = g_backend.load(std::memory_order_acquire);
  const std::vector<std::string> by_name = b->types_by_name(b->ctx, name);
  // Needed because the loop below would let an empty list through.
  if (by_name.empty()) return false;
  // One type outside the list refuses the file, even when the name's other types are shown ones.
  for (const std::string& type : by_name) {
    if (!IsShownType(type)) return false;
  }
  std::string head;
  return ReadHead(fd, &head) && IsShownType(b->type_by_content(b->ctx, head));
}
