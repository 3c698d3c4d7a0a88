// Document types from Qt's MIME database (the shared-mime-info files of the XDG data folders).
#include <QByteArray>
#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include "platform/document_type.h"
#include "platform/gui_pump.h"

namespace {

// Only the name is examined, so the file need not exist. Several types come back when patterns
// conflict, none when no pattern matches. Qt's MIME database works from any thread, so no GUI call
// is needed.
std::vector<std::string> QtTypesByName(void*, const std::string& name) {
  const QMimeDatabase db;
  std::vector<std::string> types;
  for (const QMimeType& type : db.mimeTypesForFileName(QString::fromStdString(name))) {
    types.push_back(type.name().toStdString());
  }
  return types;
}

std::string QtTypeByContent(void*, const std::string& head) {
  const QMimeDatabase db;
  // The explicit size keeps zero bytes in binary data from cutting it short.
  const QMimeType type = db.mimeTypeForData(QByteArray(head.data(), static_cast<qsizetype>(head.size())));
  return type.isValid() ? type.name().toStdString() : std::string();
}

const DocumentTypeBackend kQtDocumentTypes = {QtTypesByName, QtTypeByContent, nullptr};

}  // namespace

const DocumentTypeBackend* GuiDocumentTypeBackend() { return &kQtDocumentTypes; }
