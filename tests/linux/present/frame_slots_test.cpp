// The Wayland presenter's buffers without a compositor: whichever buffers
// the compositor keeps and lets go of, each frame is drawn straight into one
// it does not hold, which holds that frame exactly once what it lacks is put
// back, and no buffer the compositor holds is written.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "present/frame_slots.h"

namespace vantlume {
namespace {

// The presentation surface, of which frames change only kChanges.
constexpr QSize kFrame(68, 42);
constexpr QSize kChanges(61, 37);
constexpr std::size_t kPixels = static_cast<std::size_t>(kFrame.width()) * kFrame.height();

std::vector<std::uint32_t> Content(const FrameSlots& buffers, int slot) {
  const std::uint32_t* p = buffers.Pixels(slot);
  return {p, p + kPixels};
}

// What the frame routines do with a buffer that lacks parts of the last
// frame: those parts back from the frame as it should be.
void PutBack(const DamageMap& lacks, const std::vector<std::uint32_t>& frame, std::uint32_t* into) {
  const auto copy = [&](int y, int x0, int x1) {
    const std::size_t at = static_cast<std::size_t>(y) * kFrame.width();
    std::copy(frame.begin() + at + x0, frame.begin() + at + x1, into + at + x0);
  };
  if (lacks.All()) {
    for (int y = 0; y < kChanges.height(); ++y) copy(y, 0, kChanges.width());
  } else {
    lacks.ForEachRun(copy);
  }
}

// How the compositor lets go of buffers: at once (before the next frame),
// the shown one when the next comes, or the one before that.
enum class Keeps { Nothing, TheShownOne, TwoShown };
const char* NameOf(Keeps k) {
  return k == Keeps::Nothing ? "nothing" : k == Keeps::TheShownOne ? "the_shown_one" : "two_shown";
}
void PrintTo(Keeps k, std::ostream* os) { *os << NameOf(k); }

class Slots : public ::testing::TestWithParam<Keeps> {};

TEST_P(Slots, EachFrameIsDrawnWholeIntoABufferTheCompositorDoesNotHold) {
  std::mt19937 random(27);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  // The frame as it should be; the parts no frame changes differ too.
  std::vector<std::uint32_t> frame(kPixels);
  for (std::uint32_t& p : frame) p = kOpaqueBlack | static_cast<std::uint32_t>(random());
  FrameSlots buffers;
  buffers.Resize(kFrame, kChanges);
  std::uint32_t* first = buffers.Lend();
  ASSERT_NE(first, nullptr);
  std::memcpy(first, frame.data(), kPixels * 4);
  std::vector<int> shown;  // buffers handed on and not yet let go of, oldest first
  for (int n = 0; n < 200; ++n) {
    int slot = buffers.Next(false);
    if (slot < 0) slot = buffers.Next(true);
    ASSERT_GE(slot, 0) << "frame " << n;
    ASSERT_FALSE(buffers.IsHeld(slot));
    std::vector<std::vector<std::uint32_t>> held;
    for (int i = 0; i < buffers.Count(); ++i) {
      held.push_back(buffers.IsHeld(i) ? Content(buffers, i) : std::vector<std::uint32_t>{});
    }
    if (slot != buffers.Current()) {
      PutBack(buffers.Lacks(slot), frame, buffers.Pixels(slot));
      buffers.Take(slot);
    }
    // The frame changes in a few rectangles, some reaching past what frames change.
    std::vector<QRect> areas;
    for (int i = pick(4); i >= 0; --i) {
      const QRect area(pick(70) - 5, pick(45) - 5, 1 + pick(20), 1 + pick(12));
      const QRect part = area & QRect(QPoint(0, 0), kChanges);
      const std::uint32_t colour = kOpaqueBlack | static_cast<std::uint32_t>(random());
      for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
          const std::size_t at = static_cast<std::size_t>(y) * kFrame.width() + x;
          frame[at] = colour;
          buffers.Pixels(slot)[at] = colour;
        }
      }
      areas.push_back(area);
    }
    buffers.Changed(areas, QPoint(0, 0));
    ASSERT_EQ(Content(buffers, slot), frame) << "frame " << n << ", buffer " << slot;
    for (int i = 0; i < static_cast<int>(held.size()); ++i) {
      if (!held[i].empty()) {
        ASSERT_EQ(Content(buffers, i), held[i]) << "frame " << n << " wrote " << i;
      }
    }
    buffers.Hold(slot);
    shown.push_back(slot);
    const std::size_t kept = GetParam() == Keeps::Nothing ? 0 : GetParam() == Keeps::TheShownOne ? 1 : 2;
    while (shown.size() > kept) {
      buffers.Released(shown.front());
      shown.erase(shown.begin());
    }
  }
  const int needed = GetParam() == Keeps::Nothing ? 1 : GetParam() == Keeps::TheShownOne ? 2 : 3;
  EXPECT_EQ(buffers.Count(), needed);
}

INSTANTIATE_TEST_SUITE_P(Compositors, Slots,
                         ::testing::Values(Keeps::Nothing, Keeps::TheShownOne, Keeps::TwoShown),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST(Slots, NoneFreeWhileTheCompositorHoldsThree) {
  FrameSlots buffers;
  buffers.Resize(kFrame, kChanges);
  EXPECT_FALSE(buffers.CanLend()) << "a buffer before the first was lent";
  ASSERT_NE(buffers.Lend(), nullptr);
  for (int i = 0; i < FrameSlots::kMost; ++i) {
    ASSERT_TRUE(buffers.CanLend());
    const int slot = buffers.Next(true);
    ASSERT_EQ(slot, i);
    buffers.Take(slot);
    buffers.Hold(slot);
  }
  EXPECT_FALSE(buffers.CanLend());
  EXPECT_EQ(buffers.Next(true), -1);
  buffers.Released(1);
  EXPECT_EQ(buffers.Next(true), 1);
  // Let go of, the buffer in use is the one the next frame goes into.
  buffers.Released(2);
  EXPECT_EQ(buffers.Next(false), 2);
}

}  // namespace
}  // namespace vantlume
