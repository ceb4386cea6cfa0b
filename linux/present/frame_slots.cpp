#include "present/frame_slots.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vantlume {

FrameSlots::~FrameSlots() { Drop(); }

void FrameSlots::Drop() {
  for (int i = 0; i < count_; ++i) {
    Slot& slot = slots_[i];
    munmap(slot.Pixels, slot.Bytes);
    close(slot.Fd);
    slot = Slot{};
  }
  count_ = 0;
}

void FrameSlots::Resize(QSize size) {
  Drop();
  size_ = size;
}

void FrameSlots::Changed(const std::vector<QRect>& areas) {
  for (int i = 0; i < count_; ++i) {
    for (const QRect& area : areas) {
      slots_[i].Behind.Mark(area.x(), area.y(), area.width(), area.height());
    }
  }
}

void FrameSlots::ChangedAll() {
  for (int i = 0; i < count_; ++i) slots_[i].Behind.MarkAll();
}

bool FrameSlots::HasFree() const {
  return std::any_of(slots_.begin(), slots_.begin() + count_, [](const Slot& s) { return !s.Held; });
}

int FrameSlots::Free() {
  for (int i = 0; i < count_; ++i) {
    if (!slots_[i].Held) return i;
  }
  if (count_ == kMost || size_.isEmpty()) return -1;
  const std::size_t bytes = static_cast<std::size_t>(size_.width()) * size_.height() * 4;
  const int fd = memfd_create("vantlume-frame", MFD_CLOEXEC);
  if (fd < 0) return -1;
  void* address = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
    address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (address == MAP_FAILED) {
    close(fd);
    return -1;
  }
  Slot& slot = slots_[count_];
  slot.Pixels = static_cast<std::uint32_t*>(address);
  slot.Bytes = bytes;
  slot.Fd = fd;
  slot.Held = false;
  slot.Behind.Resize(size_.width(), size_.height());  // all of it to take
  return count_++;
}

void FrameSlots::Fill(int slot, const Bitmap& frame, QPoint shift) {
  Slot& s = slots_[slot];
  const int width = size_.width();
  // Where the frame has no pixels (it ends before the window does) the
  // buffer is black, as the window would be.
  const auto copy = [&](int y, int x0, int x1) {
    std::uint32_t* to = s.Pixels + static_cast<std::size_t>(y) * width;
    const int fy = y + shift.y();
    const RowSource row = fy >= 0 && fy < frame.Height ? RowOf(frame, fy) : RowSource{};
    const int end = row.Pixels != nullptr ? std::clamp(row.Ends - shift.x(), x0, x1) : x0;
    if (end > x0) {
      std::memcpy(to + x0, row.Pixels + x0 + shift.x(), static_cast<std::size_t>(end - x0) * 4);
    }
    std::fill(to + end, to + x1, row.Fill);
  };
  if (s.Behind.All()) {
    for (int y = 0; y < size_.height(); ++y) copy(y, 0, width);
  } else {
    s.Behind.ForEachRun(copy);
  }
  s.Behind.Clear();
  s.Held = true;
}

void FrameSlots::Released(int slot) { slots_[slot].Held = false; }

}  // namespace vantlume
