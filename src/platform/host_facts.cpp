/*
 * Answers questions about the machine through a replaceable table of functions, falling back to
 * the real machine while none is installed. Each call loads the table once and uses it for both
 * the function and its ctx, so a swap in between cannot mix two backends.
 */
#include "platform/host_facts.h"

#include <atomic>

#include "platform/text_sjis.h"

namespace {

// Null stands for the real machine.
std::atomic<const HostFactsBackend*> g_backend{nullptr};

const HostFactsBackend* Backend() {
  const HostFactsBackend* b = g_backend.load();
  return b ? b : MachineHostFactsBackend();
}

}  // namespace

void HostLocalTime(HostDateTime* out) {
  const HostFactsBackend* b = Backend();
  b->local_time(b->ctx, out);
}

void HostMemory(HostMemoryStatus* out) {
  const HostFactsBackend* b = Backend();
  b->memory(b->ctx, out);
}

std::string HostAppDataFolder() {
  const HostFactsBackend* b = Backend();
  return b->app_data_folder(b->ctx);
}

std::string HostDocumentsFolder() {
  const HostFactsBackend* b = Backend();
  return b->documents_folder(b->ctx);
}

void HostDesktopGeometry(HostDesktop* out) {
  const HostFactsBackend* b = Backend();
  b->desktop(b->ctx, out);
}

std::vector<std::string> HostCommandLineArgs() {
  const HostFactsBackend* b = Backend();
  std::vector<std::string> args = b->arguments(b->ctx);
  // Backends deliver UTF-8, so the conversion happens here for whichever one is installed; the
  // argument count and order stay the same.
  for (std::string& a : args) a = Utf8ToCp932(a);
  return args;
}

void SetHostFactsBackend(const HostFactsBackend* backend) { g_backend.store(backend); }
