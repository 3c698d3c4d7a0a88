/*
 * Answers registry reads by looking up key and name in a text held in memory, and counts the
 * reads, found or not. Installing replaces the text and starts the count again at 0.
 */
#include "platform/fake/fake_registry.h"

#include "platform/registry.h"
#include "platform/registry_file.h"

FakeRegistryRecord FakeRegistry;

namespace {

int FakeRead(void*, const char* key, const char* name, char* buffer, uint32_t size) {
  ++FakeRegistry.reads;
  return RegistryFileLookup(FakeRegistry.file_text.data(), static_cast<uint32_t>(FakeRegistry.file_text.size()), key,
                            name, buffer, size);
}

const RegistryBackend kFakeRegistry = {FakeRead, nullptr};

}  // namespace

void InstallFakeRegistry(const std::string& file_text) {
  FakeRegistry.file_text = file_text;
  FakeRegistry.reads = 0;
  SetRegistryBackend(&kFakeRegistry);
}

void RemoveFakeRegistry() { SetRegistryBackend(nullptr); }
