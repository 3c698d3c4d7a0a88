/*
 * Answers questions about the machine from one global record that tests may edit. The backend
 * functions reach that record through ctx and read it at the time of the call, so an edit shows at
 * the next query.
 */
#include "platform/fake/fake_host_facts.h"

FakeHostFacts TheFakeHostFacts;

namespace {

FakeHostFacts& Facts(void* ctx) { return *static_cast<FakeHostFacts*>(ctx); }

void FakeLocalTime(void* ctx, HostDateTime* out) { *out = Facts(ctx).local_time; }
void FakeMemory(void* ctx, HostMemoryStatus* out) { *out = Facts(ctx).memory; }
std::string FakeAppData(void* ctx) { return Facts(ctx).app_data_folder; }
std::string FakeDocuments(void* ctx) { return Facts(ctx).documents_folder; }
void FakeDesktop(void* ctx, HostDesktop* out) { *out = Facts(ctx).desktop; }
std::vector<std::string> FakeArguments(void* ctx) { return Facts(ctx).arguments; }

const HostFactsBackend kFakeBackend = {FakeLocalTime, FakeMemory,    FakeAppData,      FakeDocuments,
                                       FakeDesktop,   FakeArguments, &TheFakeHostFacts};

}  // namespace

void InstallFakeHostFacts() {
  // Edits made before installing are lost here; tests change the record afterwards.
  TheFakeHostFacts = FakeHostFacts{};
  SetHostFactsBackend(&kFakeBackend);
}

void RemoveFakeHostFacts() { SetHostFactsBackend(nullptr); }
