// The credits strip scrolls on a click, with the clock driven by hand, and
// opens the instructions page at its end.

#include "dialog_fixture.h"

namespace vantlume {
namespace {

// Each case opens the dialog itself.
class Credits : public DialogTest {
 protected:
  // The strip's top in its viewport, in pixels.
  int StripTop() const { return int(RectIn(Control::credits, Control::None).top); }

  const std::wstring page = L"C:\\pages\\en_instructions.htm";
};

TEST_F(Credits, AClickScrollsTheStripAndItsEndOpensThePageOwnedByTheDialog) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ClickPicture(Control::credits);
  ASSERT_TRUE(clock->IsRunning());
  for (int i = 0; i < 11; ++i) clock->Fire();
  EXPECT_EQ(StripTop(), -4);  // 55 twips: 3.67 pixels
  int lastShown = 0;
  while (clock->IsRunning()) {
    lastShown = StripTop();
    clock->Fire();
  }
  // 12220 twips at 15 a pixel: 814.67, shown at 815 pixels up.
  EXPECT_EQ(lastShown, -815);
  EXPECT_EQ(StripTop(), 0);
  EXPECT_TRUE(IsWindowVisible(Item(Control::credits)));
  EXPECT_EQ(opened, std::vector<std::wstring>{page});
  EXPECT_EQ(openedOwners, std::vector<HWND>{dialog->Window()});
}

TEST_F(Credits, APressWithoutReleaseOverTheStripIsNoClick) {
  ASSERT_NO_FATAL_FAILURE(Open());
  HWND strip = Item(Control::credits);
  SendMessageW(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(strip, WM_LBUTTONUP, 0, MAKELPARAM(5, 5000));  // released below it
  Pump();
  EXPECT_FALSE(clock->IsRunning());
}

TEST_F(Credits, APageThatCannotBeMadeOpensNothingAndTheDialogGoesOn) {
  ASSERT_NO_FATAL_FAILURE(Open(L""));
  ClickPicture(Control::credits);
  while (clock->Fire()) {
  }
  EXPECT_EQ(pagesMade, 1);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(dialog->Result(), ConfigDialog::Outcome::Open);
  EXPECT_EQ(StripTop(), 0);
}

}  // namespace
}  // namespace vantlume

namespace vantlume {
namespace {

// The real clock: it ticks through this thread's message loop, and a Stop
// from inside a tick is the last tick.
TEST(RefreshClock, TicksThroughTheMessageLoopUntilStopped) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  RefreshCreditsClock clock;
  int ticks = 0;
  clock.OnTick([&] {
    if (++ticks == 3) clock.Stop();
  });
  clock.Start();
  EXPECT_TRUE(clock.IsRunning());
  // Bounded by a count of messages, not by time.
  MSG message;
  for (int i = 0; i < 100000 && clock.IsRunning() && GetMessageW(&message, nullptr, 0, 0) > 0; ++i) {
    DispatchMessageW(&message);
  }
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(clock.IsRunning());
  // Nothing more comes once it has stopped.
  SetTimer(window, 1, 100, nullptr);
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && message.wParam == 1) break;
    DispatchMessageW(&message);
  }
  KillTimer(window, 1);
  EXPECT_EQ(ticks, 3);
  DestroyWindow(window);
}

}  // namespace
}  // namespace vantlume
