// The banner and the support button hand their targets to the shell and
// leave the dialog as it was; where the instructions page is looked for.

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>

#include "config_fixture.h"

namespace vantlume {
namespace {

// Every state a user could see or Save could write.
std::string DialogState(ConfigDialog& d) {
  // Joins into one string the rules' chosen gravity and edge, the credits offset and the
  // visibility. For every child widget at any depth it adds the object name, whether the widget is
  // enabled, and its checked state, value or list index where it has one. Two states are equal
  // only if every part matches.
  std::string state = d.Rules().ChosenGravity + "|" + d.Rules().ChosenEdge + "|" +
                      std::to_string(d.Rules().CreditsOffset) + "|" + std::to_string(d.isVisible());
  for (QWidget* w : d.findChildren<QWidget*>()) {
    state += "|" + w->objectName().toStdString() + ":" + std::to_string(w->isEnabled());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) state += std::to_string(b->isChecked());
    if (auto* s = qobject_cast<QSlider*>(w)) state += std::to_string(s->value());
    if (auto* c = qobject_cast<QComboBox*>(w)) state += std::to_string(c->currentIndex());
  }
  return state;
}

// Picture2 is the banner and Command3 is the support button. The shell must receive the web page
// and then the mail, in click order.
TEST_F(DialogTest, BannerAndSupportOpenTheirTargetsAndChangeNothingElse) {
  StoreFile("gravity=zero\nedge=bounce\nspeed=7.5\npreset=2");
  const QByteArray file = FileBytes();
  ASSERT_NO_FATAL_FAILURE(Open());
  const std::string before = DialogState(*dialog);
  Click(Child(Control::Picture2));
  Click(Child(Control::Command3));
  EXPECT_EQ(opened, (std::vector<QUrl>{WebPageUrl(), SupportMailUrl()}));
  EXPECT_EQ(DialogState(*dialog), before);
  // After a flush, the file must still hold the bytes written before the dialog opened.
  store->Flush();
  EXPECT_EQ(FileBytes(), file);
}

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
  // A folder with the page's name does not count; only a file does.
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

  // Order decides: missing and a are passed over, and b wins over c because it comes first.
  EXPECT_EQ(FindInstructions({missing, a, b, c}), QUrl::fromLocalFile(b));
  // The name need not be en_instructions.htm: any candidate that is a file wins by its place in
  // the list.
  EXPECT_EQ(FindInstructions({c, b}), QUrl::fromLocalFile(c));
  // A relative step in the path is resolved, so the shell gets a clean URL.
  EXPECT_EQ(FindInstructions({dir.filePath("a/../b/en_instructions.htm")}), QUrl::fromLocalFile(b));
  // No file among the candidates, or no candidates at all, gives no URL.
  EXPECT_EQ(FindInstructions({missing, a}), std::nullopt);
  EXPECT_EQ(FindInstructions({}), std::nullopt);
}

TEST(InstructionsPage, IsLookedForBesideTheProgramThenInTheShareFolders) {
  const QStringList places = InstructionsCandidates();
  const QString programDir = QCoreApplication::applicationDirPath();
  // The page is looked for beside the program first, then in share/vantlume one level up from it,
  // then in the folder VANTLUME_DATA_DIR names. The path with .. is given as it stands.
  EXPECT_EQ(places, (QStringList{programDir + "/en_instructions.htm",
                                 programDir + "/../share/vantlume/en_instructions.htm",
                                 QStringLiteral(VANTLUME_DATA_DIR "/en_instructions.htm")}));
}

}  // namespace
}  // namespace vantlume
