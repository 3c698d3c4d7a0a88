/*
 * Answers type queries from two tables that the test fills, one keyed by extension and one by
 * content. The question is recorded before the lookup, so unanswered ones are listed too.
 */
#include "platform/fake/fake_document_type.h"

#include "platform/document_type.h"

FakeDocumentTypes TheFakeDocumentTypes;

namespace {

std::vector<std::string> ByName(void* ctx, const std::string& name) {
  FakeDocumentTypes& d = *static_cast<FakeDocumentTypes*>(ctx);
  std::lock_guard<std::mutex> g(d.lock);
  d.names_asked.push_back(name);
  // The last dot counts: "a.tar.gz" looks up "gz", and "name." looks up the empty extension. Case
  // matters, and a name without a dot has no types.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  const auto it = d.by_extension.find(name.substr(dot + 1));
  return it == d.by_extension.end() ? std::vector<std::string>{} : it->second;
}

std::string ByContent(void* ctx, const std::string& head) {
  FakeDocumentTypes& d = *static_cast<FakeDocumentTypes*>(ctx);
  std::lock_guard<std::mutex> g(d.lock);
  d.heads_asked.push_back(head);
  // The whole head must equal a key; a matching beginning is not enough. Unknown content gives an
  // empty string.
  const auto it = d.by_content.find(head);
  return it == d.by_content.end() ? std::string() : it->second;
}

const DocumentTypeBackend kFakeDocumentTypes = {ByName, ByContent, &TheFakeDocumentTypes};

}  // namespace

void InstallFakeDocumentTypes() {
  {
    std::lock_guard<std::mutex> g(TheFakeDocumentTypes.lock);
    TheFakeDocumentTypes.by_extension.clear();
    TheFakeDocumentTypes.by_content.clear();
    TheFakeDocumentTypes.names_asked.clear();
    TheFakeDocumentTypes.heads_asked.clear();
  }
  SetDocumentTypeBackend(&kFakeDocumentTypes);
}

void RemoveFakeDocumentTypes() { SetDocumentTypeBackend(nullptr); }
