#pragma once
// The buffers a compositor reads the saver's frames from. The compositor
// may read a buffer until it says it has done with it, so a frame goes into
// one it does not hold: up to three of the window's size, made as they are
// needed (one where the compositor lets go of each at once, two where it
// keeps the shown one until the next arrives). Each is kept up to the frame
// it was last given by copying into it only what changed since: every
// frame's areas are noted against every buffer, and a buffer takes them
// all the next time it is used.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "draw/damage.h"
#include "draw/surface.h"

namespace vantlume {

class FrameSlots {
 public:
  static constexpr int kMost = 3;

  FrameSlots() = default;
  ~FrameSlots();
  FrameSlots(const FrameSlots&) = delete;
  FrameSlots& operator=(const FrameSlots&) = delete;

  // Every buffer goes; the next are made for frames of this size.
  void Resize(QSize size);
  QSize Size() const { return size_; }

  // The frame changed in these areas (in the buffers' pixels), or
  // everywhere: what each buffer will have to take.
  void Changed(const std::vector<QRect>& areas);
  void ChangedAll();

  // A buffer the compositor does not hold, made if need be; -1 when it
  // holds kMost, or memory for another cannot be had.
  int Free();
  // True when one is made and not held.
  bool HasFree() const;
  // True when Free would give one.
  bool CanLend() const { return HasFree() || count_ < kMost; }

  // Brings the buffer up to the frame: the frame's pixels from `shift` on,
  // only where they changed since the buffer was last given one. The
  // buffer then counts as held until Released.
  void Fill(int slot, const Bitmap& frame, QPoint shift);
  void Released(int slot);

  // The buffer's memory, for the compositor to map: a file of Bytes, the
  // pixels from its start, 4 x width bytes a row.
  int Fd(int slot) const { return slots_[slot].Fd; }
  std::size_t Bytes(int slot) const { return slots_[slot].Bytes; }
  const std::uint32_t* Pixels(int slot) const { return slots_[slot].Pixels; }
  // Buffers made since the last Resize.
  int Count() const { return count_; }

 private:
  struct Slot {
    std::uint32_t* Pixels = nullptr;
    std::size_t Bytes = 0;
    int Fd = -1;
    bool Held = false;
    DamageMap Behind;  // what changed since it was last filled
  };
  void Drop();

  QSize size_;
  std::array<Slot, kMost> slots_;
  int count_ = 0;
};

}  // namespace vantlume
