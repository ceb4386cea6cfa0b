#pragma once
// An X window the saver draws into directly, without the toolkit's painting:
// a screen-saver host's window (its own, or the root window), or a window of
// our own laid over the saver window. Each frame hands the server only the
// rectangles that changed, through shared memory when the server offers it.

#include <QRect>
#include <QSize>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "draw/surface.h"

struct xcb_connection_t;
struct xcb_rectangle_t;

namespace vantlume {

// The window a host asks us to draw into: "-window-id ID" (decimal or 0x
// hex), $XSCREENSAVER_WINDOW, or "-root" (the root window, id 0 here until
// the display is open). Nothing when the command line names no host window.
struct HostRequest {
  bool Root = false;
  quint32 Window = 0;
};
std::optional<HostRequest> HostRequestFrom(const QStringList& arguments,
                                           const QByteArray& xscreensaverWindow);

class HostWindow {
 public:
  // Opens the host's window over the application's X connection; null and
  // a one-line reason when there is no such window or no X display.
  static std::unique_ptr<HostWindow> Open(const HostRequest& request, QString& reason);
  // Makes a window of our own of the given size at the top-left corner of
  // `parent`, over everything the toolkit paints there. It takes no input,
  // so the pointer's moves reach the parent, and shows the parent's pointer.
  // Null when there is no X display or the server refuses.
  static std::unique_ptr<HostWindow> Cover(quint32 parent, QSize size);

  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  quint32 Id() const { return window_; }
  // The window's size now, asked of the server; empty when it has gone.
  QSize Size() const;
  // Gives a window of our own a new size.
  void Resize(QSize size);

  // Puts the parts of the frame (0xFFRRGGBB, frameWidth wide) that fall in
  // the given areas into the window, the frame's (shiftX, shiftY) at the
  // window's top-left corner.
  void Put(const Bitmap& frame, int shiftX, int shiftY, const std::vector<QRect>& areas);

  // Memory for a frame of width x height that the server reads directly,
  // so a frame drawn there is put without a copy; null when the server
  // cannot share our memory. Valid until the next call or the destruction.
  std::uint32_t* LendFrame(int width, int height);
  // Waits until the server has read what the last Put handed it, so the
  // lent memory may be drawn on again. Normally it has long since.
  void FinishPuts();

 private:
  HostWindow(xcb_connection_t* connection, quint32 window, bool own, int depth);
  void DropSharedImage();
  // Clips the puts to the rectangles, or not at all for null.
  void SetClip(const std::vector<xcb_rectangle_t>* rectangles);
  void PutThroughSocket(const Bitmap& frame, int shiftX, int shiftY, const QRect& area);

  xcb_connection_t* connection_;
  quint32 window_;
  bool own_;  // made by us, and destroyed with us
  quint32 gc_;
  int depth_;
  std::size_t maxRequestBytes_;
  std::vector<std::uint32_t> band_;  // rows of a narrow area, reused

  struct SharedImage {
    void* Address = nullptr;
    quint32 Segment = 0;
    int Width = 0, Height = 0;
  } shared_;
  std::vector<xcb_rectangle_t> clip_;  // the areas of a put, reused
  bool clipSet_ = false;               // the GC clips to the last areas
  // A request sent after the last frame's puts: once its reply is in, the
  // server has read the shared image and it may be written again.
  unsigned int lastPutsRead_ = 0;
  bool waitingForPuts_ = false;
};

}  // namespace vantlume
