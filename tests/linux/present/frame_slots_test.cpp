// The Wayland presenter's buffers without a compositor: whichever buffers
// the compositor keeps and lets go of, the one a frame goes into holds that
// frame exactly, though only the changed areas are copied into it.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "present/frame_slots.h"

namespace vantlume {
namespace {

constexpr QPoint kShift(7, 5);
constexpr QSize kWindow(61, 37);

Bitmap Frame(int width, int height) {
  Bitmap b;
  b.Width = width;
  b.Height = height;
  b.Pixels.assign(static_cast<std::size_t>(width) * height, kOpaqueBlack);
  return b;
}

// The frame as the window shows it, from kShift on, black beyond it.
std::vector<std::uint32_t> Shown(const Bitmap& frame, QSize window) {
  std::vector<std::uint32_t> shown;
  for (int y = 0; y < window.height(); ++y) {
    for (int x = 0; x < window.width(); ++x) {
      const int fx = x + kShift.x(), fy = y + kShift.y();
      const RowSource row = fy < frame.Height ? RowOf(frame, fy) : RowSource{};
      shown.push_back(fx < row.Ends ? row.Pixels[fx] : row.Fill);
    }
  }
  return shown;
}

std::vector<std::uint32_t> Held(const FrameSlots& buffers, int slot) {
  const std::uint32_t* p = buffers.Pixels(slot);
  return {p, p + static_cast<std::size_t>(buffers.Size().width()) * buffers.Size().height()};
}

// How the compositor lets go of buffers: at once (before the next frame),
// the shown one when the next comes, or the one before that.
enum class Keeps { Nothing, TheShownOne, TwoShown };
const char* NameOf(Keeps k) {
  return k == Keeps::Nothing ? "nothing" : k == Keeps::TheShownOne ? "the_shown_one" : "two_shown";
}
void PrintTo(Keeps k, std::ostream* os) { *os << NameOf(k); }

class Slots : public ::testing::TestWithParam<Keeps> {};

TEST_P(Slots, EachFrameGoesWholeIntoABufferTheCompositorDoesNotHold) {
  std::mt19937 random(27);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  Bitmap frame = Frame(kWindow.width() + kShift.x(), kWindow.height() + kShift.y());
  FrameSlots buffers;
  buffers.Resize(kWindow);
  std::vector<int> shown;  // buffers handed on and not yet let go of, oldest first
  for (int n = 0; n < 200; ++n) {
    // The frame changes in a few rectangles, some reaching past the window.
    std::vector<QRect> areas;
    for (int i = pick(4); i >= 0; --i) {
      const QRect area(pick(70) - 5, pick(45) - 5, 1 + pick(20), 1 + pick(12));
      const std::uint32_t colour = kOpaqueBlack | static_cast<std::uint32_t>(random());
      for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
          const int fx = x + kShift.x(), fy = y + kShift.y();
          if (fx >= 0 && fy >= 0 && fx < frame.Width && fy < frame.Height) {
            frame.Pixels[static_cast<std::size_t>(fy) * frame.Width + fx] = colour;
          }
        }
      }
      areas.push_back(area);
    }
    buffers.Changed(areas);
    const int slot = buffers.Free();
    ASSERT_GE(slot, 0) << "frame " << n;
    buffers.Fill(slot, frame, kShift);
    ASSERT_EQ(Held(buffers, slot), Shown(frame, kWindow)) << "frame " << n << ", buffer " << slot;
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
  Bitmap frame = Frame(kWindow.width() + kShift.x(), kWindow.height() + kShift.y());
  FrameSlots buffers;
  buffers.Resize(kWindow);
  for (int i = 0; i < FrameSlots::kMost; ++i) {
    ASSERT_TRUE(buffers.CanLend());
    const int slot = buffers.Free();
    ASSERT_EQ(slot, i);
    buffers.Fill(slot, frame, kShift);
  }
  EXPECT_FALSE(buffers.CanLend());
  EXPECT_EQ(buffers.Free(), -1);
  buffers.Released(1);
  EXPECT_EQ(buffers.Free(), 1);
}

TEST(Slots, AFrameSmallerThanTheWindowOrKeptAsAPictureShowsAsTheWindowWould) {
  // A picture over black, smaller than the window's part of the frame.
  auto backdrop = std::make_shared<Backdrop>();
  backdrop->Width = 30;
  backdrop->Height = 20;
  for (int i = 0; i < 30 * 20; ++i) backdrop->Pixels.push_back(kOpaqueBlack | (i * 2654435761u));
  Bitmap kept;
  kept.Width = kWindow.width() + kShift.x();
  kept.Height = kWindow.height() + kShift.y();
  kept.KeptAs = backdrop;
  Bitmap small = Frame(40, 30);  // ends inside the window
  for (std::size_t i = 0; i < small.Pixels.size(); ++i) small.Pixels[i] = kOpaqueBlack | (i * 40503u);
  for (const Bitmap* frame : {&kept, &small}) {
    FrameSlots buffers;
    buffers.Resize(kWindow);
    const int slot = buffers.Free();
    buffers.Fill(slot, *frame, kShift);
    EXPECT_EQ(Held(buffers, slot), Shown(*frame, kWindow)) << frame->Width << "x" << frame->Height;
  }
}

}  // namespace
}  // namespace vantlume
