// The banner and the support button hand their targets to the shell and
// leave the dialog as it was; where the instructions page is looked for.

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>

#include "config_fixture.h"
#include "config/twips.h"

namespace vantlume {
namespace {

// Every state a user could see or Save could write.
std::string DialogState(frmConfig& d) {
  std::string state = d.ChosenGravity + "|" + d.ChosenEdge + "|" +
                      std::to_string(d.CreditsOffset) + "|" + std::to_string(d.isVisible());
  for (QWidget* w : d.findChildren<QWidget*>()) {
    state += "|" + w->objectName().toStdString() + ":" + std::to_string(w->isEnabled());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) state += std::to_string(b->isChecked());
    if (auto* s = qobject_cast<QSlider*>(w)) state += std::to_string(s->value());
    if (auto* c = qobject_cast<QComboBox*>(w)) state += std::to_string(c->currentIndex());
  }
  return state;
}

struct LinkCase {
  const char* control;
  QUrl (*target)();
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.control; }

class Link : public DialogTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(Link, ClickOpensItsTargetAndChangesNothingElse) {
  StoreFile("gravity=zero\nedge=bounce\nspeed=7.5\npreset=2");
  ASSERT_NO_FATAL_FAILURE(Open());
  const std::string before = DialogState(*dialog);
  Click(Child<QWidget>(GetParam().control));
  EXPECT_EQ(opened, std::vector<QUrl>{GetParam().target()});
  EXPECT_EQ(DialogState(*dialog), before);
  EXPECT_FALSE(FileBytes().isEmpty());
  EXPECT_TRUE(port->written.empty());
}

INSTANTIATE_TEST_SUITE_P(Targets, Link,
                         ::testing::Values(LinkCase{"Picture2", &WebPageUrl},
                                           LinkCase{"Command3", &SupportMailUrl}),
                         [](const auto& info) { return std::string(info.param.control); });

TEST(LinkTargets, AreTheConfiguredAddressAndAMailWithTheSubjectScreensaver) {
  EXPECT_EQ(WebPageUrl().toString().toStdString(), VANTLUME_WEB_ADDRESS);
  EXPECT_TRUE(WebPageUrl().isValid());
  EXPECT_EQ(SupportMailUrl().toString().toStdString(),
            std::string("mailto:") + VANTLUME_SUPPORT_MAILBOX + "?subject=Screensaver");
  EXPECT_EQ(SupportMailUrl().scheme().toStdString(), "mailto");
}

TEST(InstructionsPage, FirstCandidateThatIsAFileWinsAsAFileUrl) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkpath("a/en_instructions.htm"));  // a folder, not the page
  ASSERT_TRUE(QDir(dir.path()).mkpath("b"));
  for (const char* path : {"b/en_instructions.htm", "c.htm"}) {
    QFile f(dir.filePath(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QString a = dir.filePath("a/en_instructions.htm");
  const QString b = dir.filePath("b/en_instructions.htm");
  const QString c = dir.filePath("c.htm");
  const QString missing = dir.filePath("none/en_instructions.htm");

  EXPECT_EQ(FindInstructions({missing, a, b, c}), QUrl::fromLocalFile(b));
  EXPECT_EQ(FindInstructions({c, b}), QUrl::fromLocalFile(c));
  // A relative step in the path is resolved, so the shell gets a clean URL.
  EXPECT_EQ(FindInstructions({dir.filePath("a/../b/en_instructions.htm")}), QUrl::fromLocalFile(b));
  EXPECT_EQ(FindInstructions({missing, a}), std::nullopt);
  EXPECT_EQ(FindInstructions({}), std::nullopt);
}

TEST(InstructionsPage, IsLookedForBesideTheProgramThenInTheShareFolders) {
  const QStringList places = InstructionsCandidates();
  const QString programDir = QCoreApplication::applicationDirPath();
  EXPECT_EQ(places, (QStringList{programDir + "/en_instructions.htm",
                                 programDir + "/../share/vantlume/en_instructions.htm",
                                 QStringLiteral(VANTLUME_DATA_DIR "/en_instructions.htm")}));
}

// Twips to pixels: 15 twips a pixel at 96 DPI, halves to the even pixel.
TEST(Twips, ConvertThroughTheLogicalDpi) {
  struct Case {
    double twips, dpi;
    int pixels;
  };
  for (const Case& c : {Case{4935, 96, 329}, Case{855, 96, 57}, Case{-12220, 96, -815},
                        Case{1095, 144, 110}, Case{1085, 144, 108}, Case{13080, 192, 1744},
                        Case{5, 96, 0}, Case{0, 120, 0}}) {
    EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " at " << c.dpi;
  }
  // Neighbours that meet in twips meet in pixels at any DPI.
  const QRect left = TwipsToPixels(Twips{120, 120, 2295, 2175}, 120, 120);
  const QRect right = TwipsToPixels(Twips{2415, 120, 100, 100}, 120, 120);
  EXPECT_EQ(left.right() + 1, right.left());
}

}  // namespace
}  // namespace vantlume
