#pragma once
// Frames straight onto the saver window's own Wayland surface, without the
// toolkit's painting: the frame is drawn in shared memory the compositor
// reads (a wl_shm buffer over the visible part of it), each frame hands on
// only the rectangles that changed as buffer damage, and the compositor's
// frame callbacks pace the frames, so none is drawn while nothing of the
// window is shown.

#include <QObject>
#include <QSize>
#include <memory>
#include <vector>

#include "present/presenter.h"

struct wl_buffer;
struct wl_callback;
struct wl_callback_listener;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_registry_listener;
struct wl_shm;
struct wl_surface;
class QWindow;

namespace vantlume {

class WaylandSurface final : public QObject, public Presenter {
 public:
  // Presents on the window's surface, or null when the window is not on the
  // wayland platform or its surface cannot take our buffers.
  static std::unique_ptr<WaylandSurface> On(QWidget& window, QSize deviceSize);

  ~WaylandSurface() override;
  WaylandSurface(const WaylandSurface&) = delete;
  WaylandSurface& operator=(const WaylandSurface&) = delete;

  // Shared memory the compositor reads: a frame drawn there is shown
  // without a copy. Valid until the next call or the destruction.
  std::uint32_t* LendFrame(int width, int height) override;
  void Show(const Bitmap& frame, QPoint shift, const std::vector<QRect>& areas) override;
  // False until the compositor has shown the frame handed on last.
  bool ReadyForFrame() override;
  void Forget() override { shown_ = nullptr; }
  QSize Size() const override { return size_; }
  void Resize(QSize deviceSize) override;

 protected:
  // Shows the last frame whole once the compositor has configured the
  // window: until then nothing may be put on it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WaylandSurface(QWindow* window, wl_display* display, wl_surface* surface, QSize deviceSize,
                 int scale);
  // Hands the compositor the given areas of the frame in memory_.
  void Commit(const std::vector<QRect>& areas);
  bool Bind();
  void DropMemory();
  static void OnFrameShown(void* data, wl_callback* callback, std::uint32_t time);
  static void OnGlobal(void* data, wl_registry* registry, std::uint32_t name,
                       const char* interface, std::uint32_t version);
  static const wl_callback_listener kFrameShownListener;
  static const wl_registry_listener kRegistryListener;

  QWindow* window_;
  wl_display* display_;       // the toolkit's connection
  wl_surface* surface_;       // the window's, made by the toolkit
  wl_event_queue* queue_;     // ours: frame callbacks and buffer events
  wl_surface* queuedSurface_;  // the same surface, the objects it makes on our queue
  wl_registry* registry_ = nullptr;
  wl_shm* shm_ = nullptr;
  QSize size_;  // of the window, in device pixels
  int scale_;   // device pixels per surface unit
  bool damageInBuffer_;

  struct Memory {
    void* Address = nullptr;
    std::size_t Bytes = 0;
    int Width = 0, Height = 0;  // of the frame it holds
    int Fd = -1;
  } memory_;
  wl_buffer* buffer_ = nullptr;  // the visible part of the frame in memory_
  QPoint bufferShift_;
  QSize bufferSize_;
  wl_callback* frameShown_ = nullptr;  // asked for with the last frame
  const Bitmap* shown_ = nullptr;      // the frame handed on last
  QPoint shift_;
  bool wholeDue_ = false;  // frames came before the window could show them
};

}  // namespace vantlume
