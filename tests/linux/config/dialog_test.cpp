// The Qt dialog binds its widgets to the dialog's rules: each control of the
// designed table in its place, the stored settings shown, clicks reaching
// Save, and every other way out writing nothing.

#include <QCheckBox>
#include <QLockFile>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/twips.h"
#include "config_fixture.h"

namespace vantlume {
namespace {

using Values = std::map<std::string, std::string>;

// Reads the visible caption from the three widget kinds that carry one: a button's or label's
// text, or a group box's title. Any other widget gives an empty string, so it passes only where
// the designed caption is empty.
QString CaptionOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return QString();
}

// The offscreen screen has 96 DPI: 15 twips a pixel.
TEST_F(DialogTest, EveryControlSitsInItsPlaceWithItsCaptionAndTooltip) {
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const ControlPlace& place : kDialogControls) {
    SCOPED_TRACE(std::string(place.Name));
    QWidget* w = Child(place.Id);
    ASSERT_NE(w, nullptr);
    // The designed rectangle is in twips and is converted at 96 DPI on both axes, which is 15
    // twips a pixel: a width of 1500 twips is expected as 100 pixels.
    EXPECT_EQ(w->geometry(), TwipsToPixels(Twips{place.At}, 96, 96));
    EXPECT_EQ(CaptionOf(w).toStdString(), place.Caption);
    EXPECT_EQ(w->toolTip().toStdString(), place.Tooltip);
    // In its container: the strip in the viewport's inside.
    QWidget* container = place.Container == Control::None ? dialog.get() : Child(place.Container);
    // A container of Control::None stands for the dialog itself, so top-level controls must have
    // the dialog as their parent.
    EXPECT_EQ(place.Kind == ControlKind::Strip ? w->parentWidget()->parentWidget() : w->parentWidget(), container);
  }
}

TEST_F(DialogTest, WindowIsAFixedConfigurationDialogWithoutCloseBox) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Configuration");
  // The designed 4935 by 5355 twips become 329 by 357 pixels by integer division. Equal minimum
  // and maximum sizes keep the window from being resized.
  EXPECT_EQ(dialog->size(), QSize(4935 / 15, 5355 / 15));
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
  const Qt::WindowFlags flags = dialog->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                        Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(dialog->windowIcon().isNull());

  auto* list = Child<QComboBox>(Control::preset);
  EXPECT_FALSE(list->isEditable());
  QStringList entries;
  for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
  // The order matters because the stored preset is an index into this list: preset=3 shows Zone
  // Out, and the last entry, Waterfall, is written as 4.
  EXPECT_EQ(entries.join('|').toStdString(), "(none)|Fireworks|Follow the leader|Zone Out|Waterfall");

  for (const ControlPlace& place : kDialogControls) {
    if (place.Kind != ControlKind::Slider) continue;
    auto* s = Child<QSlider>(place.Id);
    EXPECT_EQ(s->orientation(), Qt::Horizontal) << place.Name;
    EXPECT_EQ(std::vector<int>({s->minimum(), s->maximum(), s->singleStep(), s->pageStep(), s->tickInterval()}),
              std::vector<int>({place.Steps.Least, place.Steps.Greatest, place.Steps.Small, place.Steps.Large,
                                place.Steps.TickEvery}))
        << place.Name;
    EXPECT_EQ(s->tickPosition(), QSlider::TicksBelow) << place.Name;
  }
}

TEST_F(DialogTest, OpensWithTheStoredSettingsInItsWidgets) {
  StoreFile("gravity=zero\nedge=bounce\nbounce=35\ngravstrngth=500\nelements=77\nadaptive=1\n"
            "kaleido=0\nspeed=12.5\npreset=3");
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_TRUE(Child<QRadioButton>(Control::grav_none)->isChecked());
  EXPECT_FALSE(Child<QRadioButton>(Control::grav_flock)->isChecked());
  EXPECT_TRUE(Child<QRadioButton>(Control::edge_bounce)->isChecked());
  EXPECT_TRUE(Child(Control::bounce_strength)->isEnabled());
  EXPECT_EQ(Child<QSlider>(Control::bounce_strength)->value(), 35);
  // A stored strength of 500 lies beyond the slider's range and is expected as 100. A stored speed
  // of 12.5 is expected to show as 25 on its slider.
  EXPECT_EQ(Child<QSlider>(Control::grav_strength)->value(), 100);
  EXPECT_EQ(Child<QSlider>(Control::num_elements)->value(), 77);
  EXPECT_EQ(Child<QSlider>(Control::speed)->value(), 25);
  EXPECT_TRUE(Child<QCheckBox>(Control::adapt)->isChecked());
  EXPECT_FALSE(Child<QCheckBox>(Control::kaleido)->isChecked());
  EXPECT_EQ(Child<QComboBox>(Control::preset)->currentText().toStdString(), "Zone Out");
  // Reading writes nothing.
  EXPECT_EQ(dialog->Rules().ChosenGravity, "zero");
}

TEST_F(DialogTest, ClicksKeysAndSaveReachTheFile) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Click(Child(Control::grav_norm));
  Click(Child(Control::edge_bounce));
  auto* bounce = Child<QSlider>(Control::bounce_strength);
  ASSERT_TRUE(bounce->isEnabled());
  bounce->setFocus();
  for (int i = 0; i < 13; ++i) QTest::keyClick(bounce, Qt::Key_PageDown);  // 100 - 13 x 5
  // Choosing warp disables Bounciness, yet the 35 set above is still what Save writes.
  Click(Child(Control::edge_warp));
  EXPECT_FALSE(bounce->isEnabled());
  Click(Child(Control::adapt));
  Click(Child(Control::kaleido));
  auto* list = Child<QComboBox>(Control::preset);
  list->setFocus();
  // End moves the list to its last entry, Waterfall, which is written as preset=4.
  QTest::keyClick(list, Qt::Key_End);
  // Command1 acts as Save: the dialog is accepted and hidden. Sliders left alone are written with
  // their starting values, such as elements=125.
  Click(Child(Control::Command1));
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog->isVisible());
  // Save puts the settings on the disk itself.
  EXPECT_EQ(FileValues(), (Values{{"gravity", "norm"},
                                  {"edge", "warp"},
                                  {"bounce", "35"},
                                  {"gravstrngth", "50"},
                                  {"elements", "125"},
                                  {"adaptive", "1"},
                                  {"kaleido", "0"},
                                  {"speed", "20"},
                                  {"preset", "4"}}));
}

// The arrow keys inside a group choose as a click does: the rules hear of
// it (Bounciness follows the edge) and Save writes the word chosen.
TEST_F(DialogTest, ArrowsInsideAGroupChooseAsAClickDoes) {
  StoreFile("gravity=flock\nedge=warp");
  ASSERT_NO_FATAL_FAILURE(Open());
  const auto press = [this](Control from, Qt::Key key) {
    Child(from)->setFocus();
    QTest::keyClick(Child(from), key);
  };
  // Down from flock moves both the focus and the check to grav_fract, whose word in the file is
  // strange.
  press(Control::grav_flock, Qt::Key_Down);
  EXPECT_TRUE(Child(Control::grav_fract)->hasFocus());
  EXPECT_TRUE(Child<QRadioButton>(Control::grav_fract)->isChecked());
  // Each step starts from the button the previous step chose: none, then bounce, then none again.
  // Bounciness is enabled only while bounce is chosen.
  const struct {
    Control from;
    Qt::Key key;
    Control chosen;
    bool bounciness;
  } steps[] = {{Control::edge_warp, Qt::Key_Down, Control::edge_not, false},
               {Control::edge_not, Qt::Key_Down, Control::edge_bounce, true},
               {Control::edge_bounce, Qt::Key_Up, Control::edge_not, false}};
  for (const auto& step : steps) {
    press(step.from, step.key);
    EXPECT_TRUE(Child(step.chosen)->hasFocus()) << PlaceOf(step.chosen).Name;
    EXPECT_TRUE(Child<QRadioButton>(step.chosen)->isChecked()) << PlaceOf(step.chosen).Name;
    EXPECT_EQ(Child(Control::bounce_strength)->isEnabled(), step.bounciness) << PlaceOf(step.chosen).Name;
  }
  Click(Child(Control::Command1));
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  // The words written differ from the control names: grav_fract saves as strange, and edge_not
  // saves as none.
  EXPECT_EQ(FileValues()["gravity"], "strange");
  EXPECT_EQ(FileValues()["edge"], "none");
}

// What keeps Save from writing: what was chosen stays for another Save, and
// the person is told over the dialog, once a press, where and why.
TEST_F(DialogTest, SaveThatCannotBeWrittenKeepsTheDialogOpenAndSaysWhereWhyAndWhatToDo) {
  // Each case has a make that builds one obstacle after the dialog has read the file, a putRight
  // that removes it, and text that the message must contain.
  const struct {
    const char* name;
    pid_t (*make)();  // a process to end when it is put right, or 0
    void (*putRight)();
    const char* says;
  } cases[] = {
      {"a folder in the file's place",
       [] {
         // Making the INI path itself a folder leaves nowhere for the file to be written.
         QDir().mkpath(IniPath());
         return pid_t{0};
       },
       [] { QDir(IniPath()).removeRecursively(); }, "(Is a directory)"},
      {"another process holding its lock",
       [] {
         int ready[2];
         if (pipe(ready) != 0) return pid_t{0};
         // The child takes the lock in its own process, tells the parent through the pipe, and
         // then sleeps in pause until it is killed; _exit skips the exit handlers it inherited.
         const pid_t holder = fork();
         if (holder == 0) {
           QLockFile lock(IniPath() + ".lock");
           if (lock.lock() && write(ready[1], "x", 1) == 1) pause();
           _exit(1);
         }
         char byte = 0;
         // Reading the byte blocks the parent until the child holds the lock, so Save cannot run
         // before that.
         if (read(ready[0], &byte, 1) != 1) ADD_FAILURE() << "the lock was not taken";
         close(ready[0]);
         close(ready[1]);
         return holder;
       },
       [] {}, "holds its lock"},
      {"a file its owner made read-only",
       [] {
         // The file is written first and then made read-only with mode 0444. putRight gives it
         // back 0644 so the second Save can write.
         StoreFile("edge=none");
         ::chmod(QFile::encodeName(IniPath()).constData(), 0444);
         return pid_t{0};
       },
       [] { ::chmod(QFile::encodeName(IniPath()).constData(), 0644); }, "(Permission denied)"},
      {"a pipe at its lock's place",
       [] {
         ::mkfifo(QFile::encodeName(IniPath() + ".lock").constData(), 0600);
         // With a FIFO at the lock's path, the lock cannot be taken; removing the FIFO lets the
         // next Save take it.
         return pid_t{0};
       },
       [] { QFile::remove(IniPath() + ".lock"); }, "cannot be taken (not a regular file)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One test runs all four cases, so SetUp is called by hand to delete the INI left by the case
    // before, and told is emptied.
    SetUp();
    told.clear();
    ASSERT_NO_FATAL_FAILURE(Open());
    const pid_t process = c.make();
    Click(Child(Control::edge_bounce));
    Click(Child(Control::Command1));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->Rules().Closed());
    EXPECT_TRUE(Child<QRadioButton>(Control::edge_bounce)->isChecked());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].owner, dialog.get());
    EXPECT_TRUE(told[0].text.contains(IniPath())) << told[0].text.toStdString();
    EXPECT_TRUE(told[0].text.contains(c.says)) << told[0].text.toStdString();
    EXPECT_TRUE(told[0].text.contains("press Save again")) << told[0].text.toStdString();

    c.putRight();
    // The lock holder is killed and reaped before Save is pressed again, so no live process holds
    // the lock at that point.
    if (process != 0) {
      kill(process, SIGKILL);
      waitpid(process, nullptr, 0);
    }
    Click(Child(Control::Command1));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    // The count stays at one because a Save that succeeds says nothing. The bounce chosen before
    // the failure is what reaches the file.
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(FileValues()["edge"], "bounce");
  }
}

struct CloseCase {
  const char* name;
  void (*close)(ConfigDialog&);
};

// gtest calls PrintTo to show a parameter in failure messages, so each case appears by its name
// rather than as raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseWithoutSave : public DialogTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseWithoutSave, LeavesTheFileByteForByte) {
  // Spacing and a comment as a hand edit might leave them.
  StoreFile("; mine\ngravity = blackhole\nedge=bounce\nspeed=20.50\nelements=9999");
  const QByteArray before = FileBytes();
  ASSERT_NO_FATAL_FAILURE(Open());
  Click(Child(Control::grav_norm));
  Click(Child(Control::edge_curve));
  Click(Child(Control::adapt));
  Child<QSlider>(Control::speed)->setValue(3);
  GetParam().close(*dialog);
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(dialog->Rules().Closed());
  // Flushing and then destroying the store lets any pending write reach the disk before the bytes
  // are compared.
  store->Flush();
  store.reset();
  EXPECT_EQ(FileBytes(), before);
}

// Each case runs the same test. The last lambda names the instances, for example
// Ways/CloseWithoutSave.LeavesTheFileByteForByte/Escape.
INSTANTIATE_TEST_SUITE_P(
    Ways, CloseWithoutSave,
    ::testing::Values(CloseCase{"Cancel",
                                [](ConfigDialog& d) {
                                  QTest::mouseClick(d.findChild<QWidget*>("Command2"), Qt::LeftButton);
                                }},
                      CloseCase{"Escape", [](ConfigDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
                      CloseCase{"WindowClose", [](ConfigDialog& d) { d.close(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantlume
