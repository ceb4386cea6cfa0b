/*
 * Watches a Wayland compositor on an event queue of its own, apart from the toolkit's. A registry
 * on that queue binds the KDE output-order global and hands every other global to notification_,
 * whose idle and resumed notices become the input hook. Output names come one by one and replace
 * order_ only when the compositor marks the list done, then orderChanged runs. Queued events are
 * dispatched each time the thread's event loop is about to block, so hooks run on that thread.
 */
#include "saver/compositor_watch.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <cstring>

#include "kde-output-order-v1-client-protocol.h"

namespace vantlume {

namespace {

// Input notices come after this long without input: the first key or move
// after it is "input came". A person at a lock screen has been away longer.
constexpr std::uint32_t kQuietMillis = 1000;

// Registry callbacks from libwayland; data is the CompositorWatch passed to
// wl_registry_add_listener.
void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  static_cast<CompositorWatch*>(data)->Global(registry, name, interface, version);
}
// A global's removal is not followed.
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void OnOutput(void* data, kde_output_order_v1*, const char* name) {
  static_cast<CompositorWatch*>(data)->OrderedOutput(name);
}
void OnOrderDone(void* data, kde_output_order_v1*) { static_cast<CompositorWatch*>(data)->OrderDone(); }
constexpr kde_output_order_v1_listener kOrderListener = {OnOutput, OnOrderDone};

// Gives a protocol object the generic proxy type that the wl_proxy calls take.
template <typename T>
wl_proxy* Proxy(T* object) {
  return reinterpret_cast<wl_proxy*>(object);
}

}  // namespace

std::unique_ptr<CompositorWatch> CompositorWatch::Open(Hooks hooks) {
  if (QGuiApplication::platformName() != QLatin1String("wayland")) return nullptr;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  auto* display = native != nullptr
                      ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                      : nullptr;
  if (display == nullptr) return nullptr;
  std::unique_ptr<CompositorWatch> watch(new CompositorWatch(display, std::move(hooks)));
  // The globals, then what they send at once (the order of outputs).
  wl_display_roundtrip_queue(display, watch->queue_);
  CompositorWatch* raw = watch.get();
  // Started after the first roundtrip, once the globals have been handed out; the second roundtrip
  // lets its first events arrive before Open returns. The callbacks keep a raw pointer, and the
  // destructor resets notification_ before anything else.
  watch->notification_->Start(kQuietMillis, {[raw] { raw->idle_ = true; }, [raw] { raw->Resumed(); }});
  wl_display_roundtrip_queue(display, watch->queue_);
  return watch;
}

CompositorWatch::CompositorWatch(wl_display* display, Hooks hooks)
    : hooks_(std::move(hooks)), display_(display), queue_(wl_display_create_queue(display)) {
  // Objects made from a proxy take its queue, so the registry and everything bound from it send
  // events to queue_, not the default queue.
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  wl_proxy_set_queue(Proxy(wrapped), queue_);
  registry_ = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  // Qt reads the connection and wakes; what came for us waits on
  // our queue until the loop is about to sleep again.
  if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance(thread())) {
    connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, &CompositorWatch::Dispatch);
  }
}

CompositorWatch::~CompositorWatch() {
  // Every object is destroyed before queue_, which their events still reach; the flush sends the
  // destroy requests.
  notification_.reset();
  if (outputOrder_ != nullptr) kde_output_order_v1_destroy(outputOrder_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  wl_display_flush(display_);
  wl_event_queue_destroy(queue_);
}

void CompositorWatch::Global(wl_registry* registry, std::uint32_t name, const char* interface,
                             std::uint32_t) {
  // Only the first output-order global is bound, at version 1.
  if (std::strcmp(interface, kde_output_order_v1_interface.name) == 0 && outputOrder_ == nullptr) {
    outputOrder_ =
        static_cast<kde_output_order_v1*>(wl_registry_bind(registry, name, &kde_output_order_v1_interface, 1));
    kde_output_order_v1_add_listener(outputOrder_, &kOrderListener, this);
  } else {
    notification_->Global(registry, name, interface);
  }
}

void CompositorWatch::OrderDone() {
  // A moved-from container is left unspecified, so coming_ is cleared for the next list.
  order_ = std::move(coming_);
  coming_.clear();
  if (hooks_.orderChanged) hooks_.orderChanged();
}

void CompositorWatch::Resumed() {
  // Several resumes after one idle notice give one input hook, until the next idle notice sets
  // idle_ again.
  if (!idle_) return;
  idle_ = false;
  if (hooks_.input) hooks_.input();
}

// Dispatches only events already read onto queue_; it does not read the socket.
void CompositorWatch::Dispatch() { wl_display_dispatch_queue_pending(display_, queue_); }

}  // namespace vantlume
