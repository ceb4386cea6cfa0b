/*
 * Presents frames by attaching a wl_shm buffer straight to the toolkit's Wayland surface. On
 * checks the platform, the surface and a whole-number scale, and Bind fetches wl_shm on a private
 * event queue so the toolkit's dispatching never takes our events. LendFrame maps shared memory
 * that frames are drawn into, or that Show copies them into; Commit wraps the visible part in a
 * buffer, damages the changed areas and asks for a frame callback, and ReadyForFrame reports
 * whether that callback has come. Until the window is exposed, Show only marks the whole frame
 * due, and the event filter commits it on the next expose.
 */
#include "present/wayland_surface.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cmath>
#include <cstring>

namespace vantlume {

// The registry's global-removal event is ignored: wl_shm is bound once and kept.
const wl_callback_listener WaylandSurface::kFrameShownListener = {&WaylandSurface::OnFrameShown};
const wl_registry_listener WaylandSurface::kRegistryListener = {
    &WaylandSurface::OnGlobal, [](void*, wl_registry*, std::uint32_t) {}};

namespace {
template <typename T>
wl_proxy* Proxy(T* object) {
  return reinterpret_cast<wl_proxy*>(object);
}
}  // namespace

std::unique_ptr<WaylandSurface> WaylandSurface::On(QWidget& window, QSize deviceSize) {
  // Any other platform, or a window without a native handle yet, gives null.
  if (QGuiApplication::platformName() != QLatin1String("wayland")) return nullptr;
  QWindow* handle = window.windowHandle();
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (handle == nullptr || handle->handle() == nullptr || native == nullptr) return nullptr;
  auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
  auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", handle));
  if (display == nullptr || surface == nullptr) return nullptr;
  // The compositor's scale of the surface: our buffers are in device
  // pixels, a whole number of them a surface unit.
  const double ratio = handle->handle()->devicePixelRatio();
  // A ratio of 1.5 rounds to 2, which differs from 1.5 and so gives null; a device size of
  // 1920x1080 at scale 2 passes, since both sides divide by 2.
  const int scale = static_cast<int>(std::lround(ratio));
  if (scale < 1 || scale != ratio || deviceSize.isEmpty() || deviceSize.width() % scale != 0 ||
      deviceSize.height() % scale != 0) {
    return nullptr;
  }
  std::unique_ptr<WaylandSurface> presenter(
      new WaylandSurface(handle, display, surface, deviceSize, scale));
  // Without wl_shm no buffer can be made, so a failed Bind gives null.
  if (!presenter->Bind()) return nullptr;
  return presenter;
}

WaylandSurface::WaylandSurface(QWindow* window, wl_display* display, wl_surface* surface,
                               QSize deviceSize, int scale)
    : window_(window),
      display_(display),
      surface_(surface),
      queue_(wl_display_create_queue(display)),
      queuedSurface_(static_cast<wl_surface*>(wl_proxy_create_wrapper(surface))),
      size_(deviceSize),
      scale_(scale),
      damageInBuffer_(wl_proxy_get_version(Proxy(surface)) >=
                      WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
  // The toolkit dispatches its own queue; the callbacks we ask for come to
  // ours, where only we take them.
  wl_proxy_set_queue(Proxy(queuedSurface_), queue_);
  // The filter waits for the expose that lets a frame held back by Show be committed.
  window_->installEventFilter(this);
}

bool WaylandSurface::Bind() {
  // A wrapper of the display puts the registry on our queue without changing the toolkit's display
  // proxy; it is needed only until the registry exists.
  auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  wl_proxy_set_queue(Proxy(display), queue_);
  registry_ = wl_display_get_registry(display);
  wl_proxy_wrapper_destroy(display);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  // The roundtrip on our queue delivers the globals to OnGlobal before shm_ is checked.
  if (wl_display_roundtrip_queue(display_, queue_) < 0) return false;
  return shm_ != nullptr;
}

void WaylandSurface::OnGlobal(void* data, wl_registry* registry, std::uint32_t name,
                              const char* interface, std::uint32_t) {
  auto* self = static_cast<WaylandSurface*>(data);
  if (self->shm_ == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
    self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
}

WaylandSurface::~WaylandSurface() {
  window_->removeEventFilter(this);
  if (frameShown_ != nullptr) wl_callback_destroy(frameShown_);
  DropMemory();
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  // The wrapper goes before the queue its objects were on, and the flush sends the destroy
  // requests before the queue is destroyed.
  wl_proxy_wrapper_destroy(queuedSurface_);
  wl_display_flush(display_);
  wl_event_queue_destroy(queue_);
}

std::uint32_t* WaylandSurface::LendFrame(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  // At the same size, the memory already lent is returned with whatever was drawn in it.
  if (memory_.Address != nullptr && memory_.Width == width && memory_.Height == height) {
    return static_cast<std::uint32_t*>(memory_.Address);
  }
  DropMemory();
  // A row more than the frame: a buffer that starts inside the frame's
  // first rows ends past its last row by as much.
  const std::size_t bytes = static_cast<std::size_t>(width) * 4 * (height + 1);
  // memfd gives an unnamed file whose descriptor the compositor can map through wl_shm; on any
  // failure nothing is kept and null is returned.
  const int fd = memfd_create("vantlume-frame", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  void* address = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
    address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (address == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  memory_ = Memory{address, bytes, width, height, fd};
  return static_cast<std::uint32_t*>(address);
}

void WaylandSurface::DropMemory() {
  // The buffer describes this memory, so it is dropped with it and Commit makes a new one.
  if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
  buffer_ = nullptr;
  if (memory_.Address == nullptr) return;
  munmap(memory_.Address, memory_.Bytes);
  close(memory_.Fd);
  memory_ = Memory{};
}

void WaylandSurface::Show(const Bitmap& frame, QPoint shift, const std::vector<QRect>& areas) {
  shown_ = &frame;
  shift_ = shift;
  // A frame drawn elsewhere is copied in, its changed areas only.
  const auto* pixels = frame.Pixels.data();
  // When the frame was drawn in the lent memory the two pointers match and no copy is made.
  if (pixels != memory_.Address) {
    auto* memory = LendFrame(frame.Width, frame.Height);
    if (memory == nullptr) return;
    const QRect inFrame(-shift, QSize(frame.Width, frame.Height));
    for (const QRect& area : areas) {
      const QRect part = area & inFrame;
      for (int y = part.top(); y <= part.bottom(); ++y) {
        // Frame and memory are both frame.Width pixels wide, so one offset serves source and
        // target; an area at row 5 with a shift of (0,2) copies frame row 7.
        const std::size_t at =
            static_cast<std::size_t>(y + shift.y()) * frame.Width + part.left() + shift.x();
        std::memcpy(memory + at, pixels + at, static_cast<std::size_t>(part.width()) * 4);
      }
    }
  }
  if (!window_->isExposed()) {
    // Nothing is committed to a surface that is not yet exposed; the whole frame is damaged on the
    // expose instead.
    wholeDue_ = true;
    return;
  }
  Commit(areas);
}

bool WaylandSurface::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Expose && wholeDue_ && shown_ != nullptr &&
      window_->isExposed()) {
    Commit({});
  }
  // Returns false so the toolkit handles the expose as well.
  return false;
}

void WaylandSurface::Commit(const std::vector<QRect>& areas) {
  const QRect visible =
      QRect(QPoint(0, 0), size_) & QRect(-shift_, QSize(memory_.Width, memory_.Height));
  if (visible.isEmpty() || visible.topLeft() != QPoint(0, 0)) return;
  // A new buffer only when the shift or the visible size changed; its offset of shift_.y rows plus
  // shift_.x pixels puts the frame's shift point at the buffer's origin, so a shift of (0,2) at
  // stride 7680 starts 15360 bytes in.
  if (buffer_ == nullptr || bufferShift_ != shift_ || bufferSize_ != visible.size()) {
    if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
    const int stride = memory_.Width * 4;
    wl_shm_pool* pool =
        wl_shm_create_pool(shm_, memory_.Fd, static_cast<std::int32_t>(memory_.Bytes));
    buffer_ = wl_shm_pool_create_buffer(pool, shift_.y() * stride + shift_.x() * 4,
                                        visible.width(), visible.height(), stride,
                                        WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);  // the buffer keeps the memory
    bufferShift_ = shift_;
    bufferSize_ = visible.size();
    wl_surface_set_buffer_scale(surface_, scale_);
    // A new buffer has to be damaged over its whole area.
    wholeDue_ = true;
  }
  // The same buffer every frame: the compositor has shown the last one
  // (ReadyForFrame) and takes from it only what the damage names.
  wl_surface_attach(surface_, buffer_, 0, 0);
  const auto damage = [this](const QRect& part) {
    // damage_buffer takes device pixels as they are; an older surface needs surface units.
    if (damageInBuffer_) {
      wl_surface_damage_buffer(surface_, part.x(), part.y(), part.width(), part.height());
    } else {
      // In surface units, rounded outward.
      const int left = part.left() / scale_, top = part.top() / scale_;
      // At scale 2, pixels 3 to 6 give left 1 and right (6+2)/2 = 4, so surface units 1 to 3 cover
      // device pixels 2 to 7.
      const int right = (part.right() + scale_) / scale_;
      const int bottom = (part.bottom() + scale_) / scale_;
      wl_surface_damage(surface_, left, top, right - left, bottom - top);
    }
  };
  if (wholeDue_) {
    damage(visible);
    wholeDue_ = false;
  } else {
    for (const QRect& area : areas) {
      const QRect part = area & visible;
      if (!part.isEmpty()) damage(part);
    }
  }
  // Only one callback is pending at a time: while it is, further commits ask for no other, and
  // ReadyForFrame stays false until it fires.
  if (frameShown_ == nullptr) {
    // Made through queuedSurface_ so that the callback's done event lands on our queue.
    frameShown_ = wl_surface_frame(queuedSurface_);
    wl_callback_add_listener(frameShown_, &kFrameShownListener, this);
  }
  wl_surface_commit(surface_);
  // The flush sends the commit out now rather than with later requests.
  wl_display_flush(display_);
}

bool WaylandSurface::ReadyForFrame() {
  if (frameShown_ == nullptr) return true;
  // The toolkit reads the connection; what came for us waits on our queue.
  wl_display_dispatch_queue_pending(display_, queue_);
  return frameShown_ == nullptr;
}

void WaylandSurface::OnFrameShown(void* data, wl_callback* callback, std::uint32_t) {
  auto* self = static_cast<WaylandSurface*>(data);
  wl_callback_destroy(callback);
  // Only the callback still awaited clears the field.
  if (self->frameShown_ == callback) self->frameShown_ = nullptr;
}

// Only the size is kept; the next Commit clips to it and makes a new buffer if the visible size
// changed.
void WaylandSurface::Resize(QSize deviceSize) { size_ = deviceSize; }

}  // namespace vantlume
