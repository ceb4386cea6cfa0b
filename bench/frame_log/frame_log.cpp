// When the saver shows its frames on X, preloaded (LD_PRELOAD) into it: each
// image it puts into its window adds a line with the time (CLOCK_MONOTONIC,
// nanoseconds) to the file named by VANTLUME_FRAME_LOG. A frame puts one
// image for each area it changed, all within a moment.

#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <time.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xproto.h>

namespace {

void Note() {
  static const char* const log = getenv("VANTLUME_FRAME_LOG");
  static const int out = log != nullptr ? open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  if (out < 0) return;
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  const std::string line = std::to_string(t.tv_sec * 1000000000LL + t.tv_nsec) + "\n";
  [[maybe_unused]] const ssize_t n = write(out, line.data(), line.size());
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" xcb_void_cookie_t xcb_shm_put_image(xcb_connection_t* c, xcb_drawable_t drawable, xcb_gcontext_t gc,
                                               uint16_t total_width, uint16_t total_height, uint16_t src_x,
                                               uint16_t src_y, uint16_t src_width, uint16_t src_height,
                                               int16_t dst_x, int16_t dst_y, uint8_t depth, uint8_t format,
                                               uint8_t send_event, xcb_shm_seg_t shmseg, uint32_t offset) {
  static const auto next = Next<decltype(&xcb_shm_put_image)>("xcb_shm_put_image");
  Note();
  return next(c, drawable, gc, total_width, total_height, src_x, src_y, src_width, src_height, dst_x, dst_y, depth,
              format, send_event, shmseg, offset);
}

extern "C" xcb_void_cookie_t xcb_put_image(xcb_connection_t* c, uint8_t format, xcb_drawable_t drawable,
                                           xcb_gcontext_t gc, uint16_t width, uint16_t height, int16_t dst_x,
                                           int16_t dst_y, uint8_t left_pad, uint8_t depth, uint32_t data_len,
                                           const uint8_t* data) {
  static const auto next = Next<decltype(&xcb_put_image)>("xcb_put_image");
  Note();
  return next(c, format, drawable, gc, width, height, dst_x, dst_y, left_pad, depth, data_len, data);
}
