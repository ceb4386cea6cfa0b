// The credits strip scrolls on a click, with the clock driven by hand, and
// opens the instructions page at its end.

#include "dialog_fixture.h"

namespace vantlume {
namespace {

using namespace control;

class Credits : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(Open());
  }

  // The strip's top in its viewport, in pixels.
  int StripTop() const { return int(RectIn(credits, 0).top); }

  // Ticks until the clock stops; the tops seen on the way, in twips.
  std::vector<double> RunToTheEnd() {
    std::vector<double> tops;
    while (clock->Fire() && tops.size() < 10000) tops.push_back(dialog->CreditsTop());
    return tops;
  }

  const std::wstring page = L"C:\\pages\\en_instructions.htm";
};

TEST_F(Credits, FirstClickScrollsFiveTwipsATickThenOpensThePageOnce) {
  EXPECT_FALSE(clock->IsRunning());
  ClickPicture(credits);
  ASSERT_TRUE(clock->IsRunning());

  std::vector<double> tops;
  double lastShown = 0;
  int lastShownPixels = 0;
  while (clock->IsRunning() && tops.size() < 10000) {
    if (dialog->CreditsTop() != 0) {
      lastShown = dialog->CreditsTop();
      lastShownPixels = StripTop();
    }
    clock->Fire();
    tops.push_back(dialog->CreditsTop());
  }
  ASSERT_EQ(tops.size(), std::size_t((13080 - 855) / 5));
  for (std::size_t i = 0; i + 1 < tops.size(); ++i) {
    ASSERT_EQ(tops[i], -5.0 * double(i + 1)) << "tick " << i + 1;
  }
  EXPECT_EQ(lastShown, -(13080 - 855 - 5));
  // 12220 twips at 15 a pixel: 814.67, shown at 815 pixels up.
  EXPECT_EQ(lastShownPixels, -815);
  // Then back at the top, shown, with the page opened once, owned by the dialog.
  EXPECT_EQ(tops.back(), 0);
  EXPECT_EQ(StripTop(), 0);
  EXPECT_TRUE(IsWindowVisible(Item(credits)));
  EXPECT_EQ(opened, std::vector<std::wstring>{page});
  EXPECT_EQ(openedOwners, std::vector<HWND>{dialog->Window()});
  EXPECT_EQ(dialog->CreditsOffset, 13080 - 855);
}

TEST_F(Credits, SecondClickAfterAFinishedScrollOpensThePageAgainAfterOneTick) {
  ClickPicture(credits);
  RunToTheEnd();
  ASSERT_EQ(opened.size(), 1u);

  ClickPicture(credits);
  EXPECT_EQ(RunToTheEnd(), std::vector<double>{0});
  EXPECT_EQ(opened, (std::vector<std::wstring>{page, page}));
}

TEST_F(Credits, ClickWhileScrollingChangesNothing) {
  ClickPicture(credits);
  for (int i = 0; i < 10; ++i) clock->Fire();
  ClickPicture(credits);
  EXPECT_EQ(clock->starts, 1);
  EXPECT_EQ(dialog->CreditsOffset, 50);
  clock->Fire();
  EXPECT_EQ(dialog->CreditsTop(), -55);
  EXPECT_EQ(StripTop(), -4);  // 55 twips: 3.67 pixels
  EXPECT_TRUE(opened.empty());
}

TEST_F(Credits, APressWithoutReleaseOverTheStripIsNoClick) {
  HWND strip = Item(credits);
  SendMessageW(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(strip, WM_LBUTTONUP, 0, MAKELPARAM(5, 5000));  // released below it
  Pump();
  EXPECT_FALSE(clock->IsRunning());
}

TEST_F(Credits, SaveOrCancelDuringAScrollOpensNothing) {
  for (int button : {Command1, Command2}) {
    SCOPED_TRACE(button);
    ASSERT_NO_FATAL_FAILURE(Open());
    ClickPicture(credits);
    for (int i = 0; i < 3; ++i) clock->Fire();
    Click(button);
    EXPECT_FALSE(clock->IsRunning());
    EXPECT_FALSE(clock->Fire());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(pagesMade, 0);
  }
}

TEST_F(Credits, APageThatCannotBeMadeOpensNothingAndTheDialogGoesOn) {
  ASSERT_NO_FATAL_FAILURE(Open(L""));
  ClickPicture(credits);
  RunToTheEnd();
  EXPECT_EQ(pagesMade, 1);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(dialog->Result(), frmConfig::Outcome::Open);
  EXPECT_EQ(StripTop(), 0);
}

}  // namespace
}  // namespace vantlume

namespace vantlume {
namespace {

// The real clock on a window of this thread: it ticks through the message
// loop, and a Stop from inside a tick is the last tick.
TEST(RefreshClock, TicksThroughTheMessageLoopUntilStopped) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  RefreshCreditsClock clock;
  int ticks = 0;
  clock.OnTick([&] {
    if (++ticks == 3) clock.Stop();
  });
  clock.Start(window);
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
