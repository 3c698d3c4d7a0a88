/*
 * Child windows are entries in one global vector, and the backend functions look them up by id
 * under its lock. Destroying a child clears its exists flag and leaves the entry in place, so ids
 * stay stable and are not reused until the next install empties the vector.
 */
#include "platform/fake/fake_child_windows.h"

FakeChildWindows TheFakeChildWindows;

namespace {

using Guard = std::lock_guard<std::mutex>;

// The caller holds the lock, which is not recursive. The pointer goes into the vector, so a later
// Create may invalidate it.
FakeChildWindow* Find(int32_t id) {
  if (id <= 0 || static_cast<size_t>(id) > TheFakeChildWindows.children.size()) return nullptr;
  FakeChildWindow* c = &TheFakeChildWindows.children[id - 1];
  return c->exists ? c : nullptr;
}

int32_t Create(void*, int32_t parent, const HostChildRect& rect) {
  Guard g(TheFakeChildWindows.lock);
  FakeChildWindow c;
  c.id = static_cast<int32_t>(TheFakeChildWindows.children.size() + 1);
  c.parent = parent;
  c.rect = rect;
  c.exists = true;
  TheFakeChildWindows.children.push_back(c);
  return c.id;
}

void Place(void*, int32_t id, const HostChildRect& rect) {
  Guard g(TheFakeChildWindows.lock);
  if (FakeChildWindow* c = Find(id)) {
    c->rect = rect;
    ++c->placements;
  }
}

void Destroy(void*, int32_t id) {
  Guard g(TheFakeChildWindows.lock);
  if (FakeChildWindow* c = Find(id)) c->exists = false;
}

bool Exists(void*, int32_t id) {
  Guard g(TheFakeChildWindows.lock);
  return Find(id) != nullptr;
}

uint64_t NativeId(void*, int32_t id) {
  Guard g(TheFakeChildWindows.lock);
  // With native_base 1000, child 3 answers 1003. A destroyed or unknown child answers 0, as does a
  // zero base.
  return Find(id) && TheFakeChildWindows.native_base != 0 ? TheFakeChildWindows.native_base + id : 0;
}

const ChildWindowBackend kFakeChildren = {Create, Place, Destroy, Exists, NativeId, nullptr};

}  // namespace

FakeChildWindow FakeChildWindows::Child(int32_t id) {
  Guard g(lock);
  // Destroyed children are returned too, unlike in Find, so their last rectangle can still be
  // checked. An unknown id gives a default record with id 0.
  if (id <= 0 || static_cast<size_t>(id) > children.size()) return {};
  return children[id - 1];
}

std::vector<FakeChildWindow> FakeChildWindows::Existing() {
  Guard g(lock);
  std::vector<FakeChildWindow> out;
  for (const FakeChildWindow& c : children) {
    if (c.exists) out.push_back(c);
  }
  return out;
}

void InstallFakeChildWindows() {
  {
    Guard g(TheFakeChildWindows.lock);
    TheFakeChildWindows.children.clear();
    TheFakeChildWindows.native_base = 0;
  }
  SetChildWindowBackend(&kFakeChildren);
}

void RemoveFakeChildWindows() { SetChildWindowBackend(nullptr); }
