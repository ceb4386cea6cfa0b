/*
 * Finds the window a screen-saver host wants drawn into, opens it over the application's own X
 * connection, and copies frames into it. HostRequestFrom reads the request. Open checks that the
 * window exists with a depth that takes 32-bit pixels and makes a graphics context. Size asks the
 * server on each call. Put sends clipped frame areas in request-sized bands and flushes once.
 */
#include "saver/host_window.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>

namespace vantlume {

std::optional<HostRequest> HostRequestFrom(const QStringList& arguments,
                                           const QByteArray& xscreensaverWindow) {
  const auto parseId = [](const QString& text) -> std::optional<quint32> {
    bool ok = false;
    // Base 0 also reads a leading 0 as octal, so "010" is 8; zero and ids over 32 bits are
    // refused.
    const qulonglong id = text.trimmed().toULongLong(&ok, 0);  // base 0: 0x hex or decimal
    if (!ok || id == 0 || id > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<quint32>(id);
  };
  // -window-id comes first, then $XSCREENSAVER_WINDOW, then -root; only the first -window-id is
  // looked at.
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (arg == QLatin1String("-window-id") || arg == QLatin1String("--window-id")) {
      if (i + 1 < arguments.size()) {
        if (const auto id = parseId(arguments[i + 1])) return HostRequest{false, *id};
      }
      return HostRequest{false, 0};  // named but unusable: Open says why
    }
  }
  if (!xscreensaverWindow.isEmpty()) {
    const auto id = parseId(QString::fromLatin1(xscreensaverWindow));
    // A variable that is set but unreadable still asks for a host window, with id 0, so Open
    // reports why.
    return HostRequest{false, id.value_or(0)};
  }
  if (arguments.contains(QLatin1String("-root")) || arguments.contains(QLatin1String("--root"))) {
    return HostRequest{true, 0};
  }
  return std::nullopt;
}

HostWindow::HostWindow(xcb_connection_t* connection, quint32 window, quint32 gc, int depth)
    : connection_(connection), window_(window), gc_(gc), depth_(depth) {
  // Requests are counted in 4-byte units; keep well under the server's cap.
  maxRequestBytes_ = std::max<std::size_t>(
      64 * 1024, static_cast<std::size_t>(xcb_get_maximum_request_length(connection)) * 4 / 2);
}

std::optional<HostWindow> HostWindow::Open(const HostRequest& request, QString& reason) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) {
    reason = QStringLiteral("drawing into a host window needs an X display");
    return std::nullopt;
  }
  quint32 window = request.Window;
  if (request.Root) window = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  if (window == 0) {
    reason = QStringLiteral("no usable window id was given");
    return std::nullopt;
  }
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  if (geometry == nullptr) {
    reason = QStringLiteral("there is no window 0x%1").arg(window, 0, 16);
    return std::nullopt;
  }
  const int depth = geometry->depth;
  // The reply is allocated by xcb and owned here, hence free.
  std::free(geometry);
  if (depth != 24 && depth != 32) {
    reason = QStringLiteral("window 0x%1 has a colour depth of %2; 24 or 32 is needed")
                 .arg(window, 0, 16)
                 .arg(depth);
    return std::nullopt;
  }
  const quint32 gc = xcb_generate_id(c);
  const quint32 noExposures = 0;
  xcb_create_gc(c, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  return HostWindow(c, window, gc, depth);
}

QSize HostWindow::Size() const {
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr);
  if (geometry == nullptr) return {};
  const QSize size(geometry->width, geometry->height);
  std::free(geometry);
  return size;
}

void HostWindow::Put(const Bitmap& frame, int shiftX, int shiftY,
                     const std::vector<QRect>& areas) const {
  // The frame is placed so its (shiftX, shiftY) pixel lands on the window origin; each area is cut
  // to it, so no pixel outside the frame is read.
  const QRect frameInWindow(-shiftX, -shiftY, frame.Width, frame.Height);
  for (const QRect& wanted : areas) {
    const QRect area = wanted & frameInWindow;
    if (area.isEmpty()) continue;
    // Rows of a band go in one request each, as many as the server takes.
    const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * 4;
    // Example: an area 1000 wide is 4000 bytes a row; with 131070 bytes allowed that is 32 rows a
    // request, so 100 rows go as 32, 32, 32 and 4.
    const int bandRows = static_cast<int>(std::max<std::size_t>(1, maxRequestBytes_ / rowBytes));
    for (int top = area.top(); top <= area.bottom(); top += bandRows) {
      const int rows = std::min(bandRows, area.bottom() + 1 - top);
      const std::uint32_t* first = frame.Pixels.data() +
                                   static_cast<std::size_t>(top + shiftY) * frame.Width +
                                   (area.left() + shiftX);
      const std::uint8_t* data = reinterpret_cast<const std::uint8_t*>(first);
      // A full-width area starts at column 0 and its rows lie back to back in the frame, so they
      // go out directly; narrower rows are packed into band_ first.
      if (area.width() != frame.Width) {
        band_.resize(static_cast<std::size_t>(area.width()) * rows);
        for (int r = 0; r < rows; ++r) {
          std::copy_n(first + static_cast<std::size_t>(r) * frame.Width, area.width(),
                      band_.data() + static_cast<std::size_t>(r) * area.width());
        }
        data = reinterpret_cast<const std::uint8_t*>(band_.data());
      }
      xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_,
                    static_cast<std::uint16_t>(area.width()), static_cast<std::uint16_t>(rows),
                    static_cast<std::int16_t>(area.left()), static_cast<std::int16_t>(top), 0,
                    static_cast<std::uint8_t>(depth_), static_cast<std::uint32_t>(rowBytes * rows),
                    data);
    }
  }
  // A single flush after all areas, so the server gets the whole frame together.
  xcb_flush(connection_);
}

}  // namespace vantlume
