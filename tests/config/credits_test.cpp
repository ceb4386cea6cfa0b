// The credits strip scrolls on a click, with the clock driven by hand, and
// opens the instructions page at its end.

#include <QTemporaryDir>

#include "config_fixture.h"

namespace vantlume {
namespace {

// Writes a real instructions page into a temporary directory, then opens the dialog with two
// candidate places for it. The first place is a subdirectory that does not exist, so the page can
// only be found at the second place.
class Credits : public DialogTest {
 protected:
  // The base SetUp removes the INI file before the dialog opens, so every credits test starts from
  // an empty store.
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_TRUE(pages.isValid());
    QFile page(pages.filePath("en_instructions.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html></html>");
    page.close();
    // The first place holds none; the second does.
    ASSERT_NO_FATAL_FAILURE(
        Open({pages.filePath("missing/en_instructions.htm"), pages.filePath("en_instructions.htm")}));
    strip = Child<QWidget>("credits");
  }

  QUrl Page() const { return QUrl::fromLocalFile(pages.filePath("en_instructions.htm")); }

  // Ticks until the clock stops; the tops seen on the way, in twips.
  std::vector<double> RunToTheEnd() {
    std::vector<double> tops;
    while (clock->Fire() && tops.size() < 10000) tops.push_back(dialog->CreditsTop());
    return tops;
  }

  QTemporaryDir pages;
  QWidget* strip = nullptr;
};

TEST_F(Credits, FirstClickScrollsFiveTwipsATickThenOpensThePageOnce) {
  EXPECT_FALSE(clock->IsRunning());
  Click(strip);
  ASSERT_TRUE(clock->IsRunning());

  std::vector<double> tops;
  double lastShown = 0;
  int lastShownPixels = 0;
  // The top is read before each tick, so lastShown keeps the last non-zero top: the one the strip
  // had just before the final tick sent it back to 0.
  while (clock->IsRunning() && tops.size() < 10000) {
    if (dialog->CreditsTop() != 0) {
      lastShown = dialog->CreditsTop();
      lastShownPixels = strip->y();
    }
    clock->Fire();
    tops.push_back(dialog->CreditsTop());
  }
  // 13080 - 855 = 12225 twips at 5 a tick gives 2445 ticks, the last of which resets the top.
  ASSERT_EQ(tops.size(), std::size_t((13080 - 855) / 5));
  for (std::size_t i = 0; i + 1 < tops.size(); ++i) {
    // Every tick except the last goes 5 twips further up: tick 1 is at -5, tick 2 at -10.
    ASSERT_EQ(tops[i], -5.0 * double(i + 1)) << "tick " << i + 1;
  }
  EXPECT_EQ(lastShown, -(13080 - 855 - 5));
  // 12220 twips at 15 a pixel: 814.67, shown at 815 pixels up.
  EXPECT_EQ(lastShownPixels, -815);
  // Then back at the top, shown, with the page opened once.
  EXPECT_EQ(tops.back(), 0);
  EXPECT_EQ(strip->pos(), QPoint(0, 0));
  EXPECT_TRUE(strip->isVisible());
  EXPECT_EQ(opened, std::vector<QUrl>{Page()});
  // The offset keeps its end value after the scroll instead of going back to 0.
  EXPECT_EQ(dialog->CreditsOffset, 13080 - 855);
}

TEST_F(Credits, SecondClickAfterAFinishedScrollOpensThePageAgainAfterOneTick) {
  Click(strip);
  RunToTheEnd();
  ASSERT_EQ(opened.size(), 1u);

  Click(strip);
  const std::vector<double> tops = RunToTheEnd();
  // The offset is still at its end, so the first tick finishes: one top of 0, and the page opens a
  // second time.
  EXPECT_EQ(tops, std::vector<double>{0});
  EXPECT_EQ(opened, (std::vector<QUrl>{Page(), Page()}));
}

TEST_F(Credits, ClickWhileScrollingChangesNothing) {
  Click(strip);
  for (int i = 0; i < 10; ++i) clock->Fire();
  Click(strip);
  // starts counts calls to Start, so a value of 1 shows that the second click did not restart the
  // clock. The offset of 50 comes from 10 ticks of 5.
  EXPECT_EQ(clock->starts, 1);
  EXPECT_EQ(dialog->CreditsOffset, 50);
  clock->Fire();
  EXPECT_EQ(dialog->CreditsTop(), -55);
  EXPECT_TRUE(opened.empty());
}

TEST_F(Credits, SaveOrCancelDuringAScrollOpensNothing) {
  // Command1 is Save and Command2 is Cancel. Open tears down the previous dialog, so each pass
  // starts from a new one.
  for (const char* button : {"Command1", "Command2"}) {
    SCOPED_TRACE(button);
    ASSERT_NO_FATAL_FAILURE(Open({pages.filePath("en_instructions.htm")}));
    strip = Child<QWidget>("credits");
    Click(strip);
    for (int i = 0; i < 3; ++i) clock->Fire();
    Click(Child<QWidget>(button));
    EXPECT_FALSE(clock->IsRunning());
    EXPECT_FALSE(clock->Fire());
    EXPECT_TRUE(opened.empty());
  }
}

TEST_F(Credits, MissingPageOpensNothingAndSaysSoOnOneLine) {
  ASSERT_NO_FATAL_FAILURE(Open({pages.filePath("missing/en_instructions.htm")}));
  strip = Child<QWidget>("credits");
  Click(strip);
  ::testing::internal::CaptureStderr();
  RunToTheEnd();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("en_instructions.htm"), std::string::npos) << said;
  EXPECT_TRUE(dialog->isVisible());
}

}  // namespace
}  // namespace vantlume
