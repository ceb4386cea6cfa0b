// The credits strip's widget follows the scroll the rules work out, and the
// instructions page is found and opened at its end.

#include <QTemporaryDir>

#include "config_fixture.h"

namespace vantlume {
namespace {

class Credits : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_TRUE(pages.isValid());
    QFile page(pages.filePath("en_instructions.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html></html>");
  }

  QUrl Page() const { return QUrl::fromLocalFile(pages.filePath("en_instructions.htm")); }

  QTemporaryDir pages;
};

TEST_F(Credits, AClickScrollsTheStripAndItsEndOpensTheFirstPageFound) {
  // The first place holds none; the second does.
  ASSERT_NO_FATAL_FAILURE(
      Open({pages.filePath("missing/en_instructions.htm"), pages.filePath("en_instructions.htm")}));
  QWidget* strip = Child(Control::credits);
  Click(strip);
  ASSERT_TRUE(clock->IsRunning());
  clock->Fire();
  EXPECT_EQ(strip->pos(), QPoint(0, 0));  // 5 twips: a third of a pixel
  int lastShown = 0;
  while (clock->IsRunning()) {
    lastShown = strip->y();
    clock->Fire();
  }
  // 12220 twips at 15 a pixel: 814.67, shown at 815 pixels up.
  EXPECT_EQ(lastShown, -815);
  EXPECT_EQ(strip->pos(), QPoint(0, 0));
  EXPECT_TRUE(strip->isVisible());
  EXPECT_EQ(opened, std::vector<QUrl>{Page()});
}

TEST_F(Credits, MissingPageOpensNothingAndSaysSoOnOneLine) {
  ASSERT_NO_FATAL_FAILURE(Open({pages.filePath("missing/en_instructions.htm")}));
  Click(Child(Control::credits));
  ::testing::internal::CaptureStderr();
  while (clock->Fire()) {
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("en_instructions.htm"), std::string::npos) << said;
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(Credits, ClosingDuringAScrollStopsTheClock) {
  ASSERT_NO_FATAL_FAILURE(Open({pages.filePath("en_instructions.htm")}));
  Click(Child(Control::credits));
  clock->Fire();
  QTest::keyClick(dialog.get(), Qt::Key_Escape);
  EXPECT_FALSE(clock->IsRunning());
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace vantlume
