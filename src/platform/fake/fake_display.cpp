#include "platform/fake/fake_display.h"

FakeDisplay TheFakeDisplay;

namespace {

FakeDisplay& Display(void* ctx) { return *static_cast<FakeDisplay*>(ctx); }

std::vector<DisplayRect> Monitors(void* ctx) {
  std::lock_guard<std::mutex> g(Display(ctx).lock);
  return Display(ctx).monitors;
}

bool WorkArea(void* ctx, DisplayRect* out) {
  std::lock_guard<std::mutex> g(Display(ctx).lock);
  if (!Display(ctx).work_area_known) return false;
  *out = Display(ctx).work_area;
  return true;
}

const DisplayBackend kFakeDisplay = {Monitors, WorkArea, &TheFakeDisplay};

}  // namespace

void InstallFakeDisplay() {
  {
    std::lock_guard<std::mutex> g(TheFakeDisplay.lock);
    TheFakeDisplay.monitors = {{0, 0, 1920, 1080}};
    TheFakeDisplay.work_area_known = true;
    TheFakeDisplay.work_area = {0, 0, 1920, 1040};
  }
  SetDisplayBackend(&kFakeDisplay);
}

void RemoveFakeDisplay() { SetDisplayBackend(nullptr); }
