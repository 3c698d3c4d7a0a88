// Whether a file is a document that a desktop shows rather than runs: the only kind of file the
// engine hands to the desktop's opener.
//
// A file's type is read twice, from its name and from its first bytes (the shared-mime-info
// database through the installed backend; Qt's MIME database, installed by GuiStart; a fake in
// tests). Both must be shown types. Without a backend no type is known and nothing is a document.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// How many of a file's first bytes its content type is read from (what the database's magic rules
// look at).
constexpr size_t kDocumentHeadBytes = 16384;

// true for text/plain, text/html, application/pdf and every image/, audio/ and video/ type. The
// type's own name counts, not its ancestors: a shell script is a kind of text/plain.
bool IsShownType(std::string_view type);

// true when `fd` is an open regular file that is a shown document by its name `name` (the last
// component of its path) and by its content. Reads the head with pread; the file offset is kept.
bool IsShownDocument(int fd, const std::string& name);

struct DocumentTypeBackend {
  // Every type the file name gives (a name may match several patterns); empty when none does.
  std::vector<std::string> (*types_by_name)(void* ctx, const std::string& name);
  // The type of a file whose first bytes are `head`; empty when unknown.
  std::string (*type_by_content)(void* ctx, const std::string& head);
  void* ctx;
};

// Installs `backend` (null restores the default: no type is known).
void SetDocumentTypeBackend(const DocumentTypeBackend* backend);
