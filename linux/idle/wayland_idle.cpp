#include "idle/wayland_idle.h"

#include <wayland-client.h>

namespace vantlume {

namespace {

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  static_cast<WaylandIdle*>(data)->Global(registry, name, interface);
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

std::unique_ptr<WaylandIdle> WaylandIdle::Open(std::chrono::milliseconds time, IdleEvents events,
                                               std::string& why, bool& answered) {
  answered = false;
  const QByteArray name = qgetenv("WAYLAND_DISPLAY");
  if (name.isEmpty()) {
    why = "no Wayland compositor (WAYLAND_DISPLAY is not set)";
    return nullptr;
  }
  std::unique_ptr<WaylandIdle> idle(new WaylandIdle(time, std::move(events)));
  idle->display_ = wl_display_connect(nullptr);
  const std::string compositor = "the Wayland compositor \"" + name.toStdString() + "\"";
  if (idle->display_ == nullptr) {
    why = "no answer from " + compositor;
    return nullptr;
  }
  answered = true;
  idle->registry_ = wl_display_get_registry(idle->display_);
  wl_registry_add_listener(idle->registry_, &kRegistryListener, idle.get());
  wl_display_roundtrip(idle->display_);
  if (!idle->notification_->Offered()) {
    why = "no ext-idle-notify-v1 or org_kde_kwin_idle from " + compositor;
    return nullptr;
  }
  if (!idle->notification_->HasSeat()) {
    why = "no seat from " + compositor;
    return nullptr;
  }
  WaylandIdle* raw = idle.get();
  idle->notification_->Start(static_cast<uint32_t>(time.count()),
                             {[raw] { raw->idle_ = raw->fired_ = true; }, [raw] { raw->idle_ = false; }});
  if (wl_display_roundtrip(idle->display_) < 0) {
    why = compositor + " refused the idle notification";
    return nullptr;
  }
  idle->readable_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(idle->display_), QSocketNotifier::Read);
  QObject::connect(idle->readable_.get(), &QSocketNotifier::activated, [raw] { raw->Read(); });
  return idle;
}

WaylandIdle::~WaylandIdle() {
  readable_.reset();
  notification_.reset();
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (display_ != nullptr) wl_display_disconnect(display_);
}

std::string WaylandIdle::Interface() const { return notification_->Protocol(); }

void WaylandIdle::Global(wl_registry* registry, uint32_t name, const char* interface) {
  notification_->Global(registry, name, interface);
}

std::optional<std::chrono::milliseconds> WaylandIdle::IdleNow() {
  // What the compositor has sent so far, read to the end.
  wl_display_roundtrip(display_);
  return idle_ ? time_ : std::chrono::milliseconds(0);
}

void WaylandIdle::Read() {
  // Readable: this reads what came and calls the listeners. A watcher that
  // was stopped reads "idle" and "input came" in one go; "idle" counts once
  // all is read.
  fired_ = false;
  if (wl_display_dispatch(display_) < 0) {
    readable_->setEnabled(false);
    events_.Gone("the Wayland compositor went away");
    return;
  }
  if (fired_) events_.Idle();
}

}  // namespace vantlume
