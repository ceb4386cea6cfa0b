// The dialog's controls, its opening from the stored settings, Save and the
// ways of closing without saving.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "config_fixture.h"
#include "settings/readers.h"

namespace vantlume {
namespace {

using Values = std::map<std::string, std::string>;

// ---------------------------------------------------------------------------
// Layout, captions and tooltips (the offscreen screen has 96 DPI: 15 twips a
// pixel).

struct ControlCase {
  const char* name;
  int left, top, width, height;  // twips, in the container
  const char* caption;
  const char* tooltip;
};

// Makes gtest print the control's name for a failing parameter.
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

// Returns a button's text, a label's text or a group box's title. Any other widget gives an empty
// string, which is why sliders and the list expect a caption of "".
QString CaptionOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return QString();
}

class Layout : public DialogTest, public ::testing::WithParamInterface<ControlCase> {};

// Every edge is converted from twips to pixels on its own, and width and height are the difference
// of the truncated edges. Label3, at 120,1560 with size 1575x255, is expected at 8,104 with size
// 105x17.
TEST_P(Layout, ControlSitsAtItsPlaceWithItsCaptionAndTooltip) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const ControlCase& c = GetParam();
  QWidget* w = Child<QWidget>(c.name);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->geometry(), QRect(c.left / 15, c.top / 15, (c.left + c.width) / 15 - c.left / 15,
                                 (c.top + c.height) / 15 - c.top / 15));
  EXPECT_EQ(CaptionOf(w).toStdString(), c.caption);
  EXPECT_EQ(w->toolTip().toStdString(), c.tooltip);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, Layout,
    ::testing::Values(
        ControlCase{"Frame3", 120, 120, 2295, 2175, "Gravity Type", ""},
        ControlCase{"grav_norm", 120, 240, 1935, 195, "Normal",
                    "\"Normal\" -- Everything falls down."},
        ControlCase{"grav_black", 120, 480, 2055, 195, "Black Hole",
                    "Everything 'falls' toward the center of the screen."},
        ControlCase{"grav_flock", 120, 720, 1575, 195, "Flock",
                    "Everything falls toward the center of the 'flock'."},
        ControlCase{"grav_fract", 120, 960, 1695, 255, "Strange Attraction",
                    "Each element is drawn toward the elements closest to it."},
        ControlCase{"grav_none", 120, 1200, 1695, 255, "Weightless",
                    "No gravitational affect is used."},
        ControlCase{"Label3", 120, 1560, 1575, 255, "Gravity strength", ""},
        ControlCase{"grav_strength", 120, 1800, 1935, 255, "",
                    "Strength of the gravity / attraction."},
        ControlCase{"Frame1", 2520, 120, 2295, 2175, "Complexity", ""},
        ControlCase{"Label5", 120, 300, 1215, 255, "Speed limit", ""},
        ControlCase{"speed", 120, 540, 2055, 255, "", ""},
        ControlCase{"Label2", 120, 960, 1575, 255, "Number of sprites", ""},
        ControlCase{"num_elements", 120, 1200, 2055, 255, "",
                    "Slide to select the number of images to be displayed.  Larger settings "
                    "will result in a slow display on many computers."},
        ControlCase{"adapt", 2640, 1680, 1575, 255, "Adaptive Settings",
                    "Check this, and the screensaver will find the best number of sprites to "
                    "display with the current settings to prevent a slow or 'choppy' display."},
        ControlCase{"kaleido", 120, 1800, 1815, 255, "Kaleidoscope",
                    "Check to enable a kaleidoscope display."},
        ControlCase{"Frame2", 120, 2280, 2295, 1935, "Screen Edges", ""},
        ControlCase{"edge_curve", 120, 240, 2055, 255, "Curved space",
                    "Objects passing beyond the edge of the screen will appear at the opposite "
                    "edge."},
        ControlCase{"edge_warp", 120, 480, 2055, 255, "Flypaper",
                    "Objects reaching the edge of the screen will stop moving, but will still "
                    "react to any gravity."},
        ControlCase{"edge_not", 120, 720, 1335, 255, "No effect",
                    "Items passing the screen edge will continue on as though nothing happened."},
        ControlCase{"edge_bounce", 120, 960, 1935, 255, "Bouncy bouncy",
                    "Objects hitting the screen edge will bounce off, as though hitting a wall."},
        ControlCase{"Label4", 240, 1320, 1695, 255, "Bounciness", ""},
        ControlCase{"bounce_strength", 120, 1560, 2055, 255, "",
                    "If the screen edges are 'bouncy', use this slider to decide how bouncy "
                    "they are."},
        ControlCase{"Frame4", 2520, 2280, 2295, 1935, "", ""},
        ControlCase{"Label1", 120, 240, 855, 255, "Presets", ""},
        ControlCase{"preset", 120, 480, 2055, 315, "", ""},
        ControlCase{"Command1", 120, 960, 855, 375, "Save", "Save these settings."},
        ControlCase{"Command2", 120, 1440, 855, 375, "Cancel",
                    "Close this window without making any changes."},
        ControlCase{"Picture1", 1080, 960, 1095, 855, "", ""},
        ControlCase{"Picture2", 120, 4320, 4695, 495, "", "Click Me!!"},
        ControlCase{"Command3", 120, 4920, 4695, 255, "Technical support",
                    "Need help?  Click here!"}),
    [](const auto& info) { return std::string(info.param.name); });

// 4935 and 5355 twips give 329x357 pixels. Equal minimum and maximum sizes mean the user cannot
// resize the window. A title bar without a system menu leaves no close, minimize or maximize box.
TEST_F(DialogTest, WindowIsAFixedConfigurationDialogWithoutCloseBox) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Configuration");
  EXPECT_EQ(dialog->size(), QSize(4935 / 15, 5355 / 15));
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
  const Qt::WindowFlags flags = dialog->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                        Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(dialog->windowIcon().isNull());

  // The entries' order matters because the list index is the preset number: "(none)" is 0 and
  // "Zone Out" is 3.
  auto* list = Child<QComboBox>("preset");
  EXPECT_FALSE(list->isEditable());
  QStringList entries;
  for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
  EXPECT_EQ(entries.join('|').toStdString(),
            "(none)|Fireworks|Follow the leader|Zone Out|Waterfall");

  // The fields are, in order, minimum, maximum, single step, page step and tick interval.
  struct Range {
    const char* name;
    int least, greatest, small, large, tick;
  };
  for (const Range& r : {Range{"grav_strength", 1, 100, 1, 5, 5}, Range{"bounce_strength", 1, 100, 1, 5, 5},
                         Range{"speed", 1, 100, 1, 5, 5}, Range{"num_elements", 4, 200, 1, 15, 10}}) {
    auto* s = Child<QSlider>(r.name);
    EXPECT_EQ(s->orientation(), Qt::Horizontal) << r.name;
    // The five values are compared as one vector, so a failure shows all of them together.
    EXPECT_EQ(std::vector<int>({s->minimum(), s->maximum(), s->singleStep(), s->pageStep(),
                                s->tickInterval()}),
              std::vector<int>({r.least, r.greatest, r.small, r.large, r.tick}))
        << r.name;
    EXPECT_EQ(s->tickPosition(), QSlider::TicksBelow) << r.name;
  }
}

// ---------------------------------------------------------------------------
// Opening

TEST_F(DialogTest, EmptyStoreOpensWithTheDialogDefaults) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_TRUE(Child<QRadioButton>("grav_fract")->isChecked());
  // ChosenGravity holds the text that Save writes for the gravity key.
  EXPECT_EQ(dialog->ChosenGravity, "strange");
  EXPECT_TRUE(Child<QRadioButton>("edge_warp")->isChecked());
  EXPECT_EQ(dialog->ChosenEdge, "warp");
  // The bounciness slider is enabled only for the bounce edge, and the default edge is warp.
  EXPECT_FALSE(Child<QSlider>("bounce_strength")->isEnabled());
  EXPECT_EQ(Child<QSlider>("grav_strength")->value(), 50);
  EXPECT_EQ(Child<QSlider>("bounce_strength")->value(), 100);
  EXPECT_EQ(Child<QSlider>("num_elements")->value(), 125);
  // The speed slider's position is twice the stored speed: position 40 is saved as "20".
  EXPECT_EQ(Child<QSlider>("speed")->value(), 40);
  EXPECT_TRUE(Child<QCheckBox>("kaleido")->isChecked());
  EXPECT_FALSE(Child<QCheckBox>("adapt")->isChecked());
  EXPECT_EQ(Child<QComboBox>("preset")->currentText().toStdString(), "(none)");
  // The credits have not scrolled, so the offset starts at 0.
  EXPECT_EQ(dialog->CreditsOffset, 0);
  // Reading creates nothing.
  EXPECT_FALSE(QFile::exists(IniPath()));
}

// A stored edge text, the option it should check, and whether the bounciness slider should be
// enabled.
struct EdgeCase {
  const char* stored;
  const char* selected;
  bool sliderEnabled;
};

// Quotes the stored text, so cases that differ only in letter case are told apart in test names
// and output.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << '"' << c.stored << '"'; }

class StoredEdge : public DialogTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(StoredEdge, SelectsItsOptionAndEnablesBouncinessOnlyForBounce) {
  // The file holds only the edge key. Matching is case-sensitive, so "Bounce" falls back like any
  // unknown text.
  StoreFile(QByteArray("edge=") + GetParam().stored);
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const char* name : {"edge_curve", "edge_warp", "edge_not", "edge_bounce"}) {
    // Exactly the expected option is checked and the other three are not.
    EXPECT_EQ(Child<QRadioButton>(name)->isChecked(), std::string(name) == GetParam().selected)
        << name;
  }
  EXPECT_EQ(Child<QSlider>("bounce_strength")->isEnabled(), GetParam().sliderEnabled);
  // ChosenEdge keeps the stored text even when no option matches it, so "sideways" stays
  // "sideways".
  EXPECT_EQ(dialog->ChosenEdge, GetParam().stored);
}

// A text that matches no option leaves "No effect", as the window is built.
INSTANTIATE_TEST_SUITE_P(Edges, StoredEdge,
                         ::testing::Values(EdgeCase{"bounce", "edge_bounce", true},
                                           EdgeCase{"none", "edge_not", false},
                                           EdgeCase{"warp", "edge_warp", false},
                                           EdgeCase{"curve", "edge_curve", false},
                                           EdgeCase{"Bounce", "edge_not", false},
                                           EdgeCase{"sideways", "edge_not", false}));

// A stored gravity text and the option it should check.
struct GravityCase {
  const char* stored;
  const char* selected;
};

void PrintTo(const GravityCase& c, std::ostream* os) { *os << '"' << c.stored << '"'; }

class StoredGravity : public DialogTest, public ::testing::WithParamInterface<GravityCase> {};

// Only the gravity key is stored; the other keys read as their defaults.
TEST_P(StoredGravity, SelectsItsOption) {
  StoreFile(QByteArray("gravity=") + GetParam().stored);
  ASSERT_NO_FATAL_FAILURE(Open());
  // Each of the five options is checked only if it is the expected one.
  for (const char* name : {"grav_norm", "grav_black", "grav_flock", "grav_fract", "grav_none"}) {
    EXPECT_EQ(Child<QRadioButton>(name)->isChecked(), std::string(name) == GetParam().selected)
        << name;
  }
  // The stored text is kept as it was read, even unmatched ones such as "Norm".
  EXPECT_EQ(dialog->ChosenGravity, GetParam().stored);
}

// A text that matches no option leaves "Flock", as the window is built.
INSTANTIATE_TEST_SUITE_P(Gravities, StoredGravity,
                         ::testing::Values(GravityCase{"norm", "grav_norm"},
                                           GravityCase{"blackhole", "grav_black"},
                                           GravityCase{"flock", "grav_flock"},
                                           GravityCase{"strange", "grav_fract"},
                                           GravityCase{"zero", "grav_none"},
                                           GravityCase{"Norm", "grav_flock"}));

// Texts the system never writes, through both readers of the store: the
// saver's LoadSettings and the dialog's opening. No number reads as each
// reader's default; a number is rounded half to even to the key's steps and
// held to the range the program writes, the same in both.
struct StoredTextCase {
  // The INI key under [Settings].
  const char* key;
  const char* text;
  // The object name of the dialog control that shows the key.
  const char* control;
  int value;     // slider position, check state 0/1 or list index
  double saver;  // the scene's field: Bounciness for "bounce", SpeedLimit for "speed"
};

// Shows a case as key=text.
void PrintTo(const StoredTextCase& c, std::ostream* os) { *os << c.key << "=" << c.text; }

// Any other widget type gives -999, so a wrong control fails the comparison instead of matching by
// chance.
int ValueOf(QWidget* w) {
  if (auto* s = qobject_cast<QSlider*>(w)) return s->value();
  if (auto* c = qobject_cast<QCheckBox*>(w)) return c->isChecked() ? 1 : 0;
  if (auto* l = qobject_cast<QComboBox*>(w)) return l->currentIndex();
  return -999;
}

// Maps an INI key to the SceneState field that LoadSettings fills, read as a double. An unknown
// key gives -999.
double SaverValue(const SceneState& s, std::string_view key) {
  const std::pair<std::string_view, double> fields[] = {
      {"gravstrngth", s.GravStrength}, {"bounce", s.Bounciness}, {"elements", s.ElementCount},
      {"kaleido", s.KaleidoOn},        {"speed", s.SpeedLimit},  {"adaptive", s.AdaptiveOn},
      {"preset", s.Preset}};
  for (const auto& [name, value] : fields)
    if (name == key) return value;
  return -999;
}

class StoredText : public DialogTest, public ::testing::WithParamInterface<StoredTextCase> {};

TEST_P(StoredText, SaverAndDialogReadItAlike) {
  const StoredTextCase& c = GetParam();
  // The file holds only this key.
  StoreFile(QByteArray(c.key) + "=" + c.text);
  {
    // The saver reads through its own store, and that store goes out of scope before the dialog
    // opens on another one.
    SettingsStore saverStore;
    SceneState s;
    // LoadSettings gets its store through s.Settings, so the pointer must be set before the call.
    s.Settings = &saverStore;
    LoadSettings(s);
    EXPECT_DOUBLE_EQ(SaverValue(s, c.key), c.saver) << "saver";
  }
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(ValueOf(Child<QWidget>(c.control)), c.value) << "dialog";
}

// Worked cases: "12.5" rounds half to even to 12, and " 13.5 " (with spaces) to 14. For bounce,
// the slider is the percentage and the scene field is that value divided by 100: 35.5 gives 36 and
// 0.36. For speed, the slider counts half units: "20.25" is 40.5, which rounds to 40, while the
// scene runs 20. "20,5" is not a number, so each reader falls back to its own default: slider 40,
// scene 50. "75" is held to 50, which is slider 100.
INSTANTIATE_TEST_SUITE_P(
    Texts, StoredText,
    ::testing::Values(StoredTextCase{"gravstrngth", "500", "grav_strength", 100, 100},
                      StoredTextCase{"gravstrngth", "0", "grav_strength", 1, 1},
                      StoredTextCase{"gravstrngth", "-7", "grav_strength", 1, 1},
                      StoredTextCase{"gravstrngth", "strong", "grav_strength", 50, 50},
                      StoredTextCase{"gravstrngth", "12.5", "grav_strength", 12, 12},
                      StoredTextCase{"gravstrngth", " 13.5 ", "grav_strength", 14, 14},
                      StoredTextCase{"gravstrngth", "50.4", "grav_strength", 50, 50},
                      StoredTextCase{"bounce", "1e9", "bounce_strength", 100, 1},
                      StoredTextCase{"bounce", "inf", "bounce_strength", 100, 1},
                      StoredTextCase{"bounce", "35.5", "bounce_strength", 36, 0.36},
                      StoredTextCase{"bounce", "0", "bounce_strength", 1, 0.01},
                      // The scene runs with fewer than the slider's least.
                      StoredTextCase{"elements", "3", "num_elements", 4, 3},
                      StoredTextCase{"elements", "999", "num_elements", 200, 200},
                      StoredTextCase{"elements", "77.5", "num_elements", 78, 78},
                      StoredTextCase{"elements", "nan", "num_elements", 125, 80},
                      StoredTextCase{"speed", "-3", "speed", 1, 0},
                      StoredTextCase{"speed", "0", "speed", 1, 0},
                      StoredTextCase{"speed", "75", "speed", 100, 50},
                      StoredTextCase{"speed", "20,5", "speed", 40, 50},
                      StoredTextCase{"speed", "20.25", "speed", 40, 20},
                      StoredTextCase{"speed", "20.6", "speed", 41, 21},
                      StoredTextCase{"speed", "20.75", "speed", 42, 21},
                      StoredTextCase{"kaleido", "2", "kaleido", 1, 1},
                      StoredTextCase{"kaleido", "0.6", "kaleido", 1, 1},
                      StoredTextCase{"kaleido", "0.5", "kaleido", 0, 0},
                      StoredTextCase{"kaleido", "-1", "kaleido", 0, 0},
                      StoredTextCase{"kaleido", "yes", "kaleido", 1, 1},
                      StoredTextCase{"adaptive", "2", "adapt", 1, 1},
                      StoredTextCase{"adaptive", "0.6", "adapt", 1, 1},
                      StoredTextCase{"adaptive", "0.4", "adapt", 0, 0},
                      StoredTextCase{"preset", "2.6", "preset", 3, 3},
                      // Preset numbers the list has no entry for: no frames, and -1
                      // runs as 0.
                      StoredTextCase{"preset", "9", "preset", 4, 9},
                      StoredTextCase{"preset", "-1", "preset", 0, -1},
                      StoredTextCase{"preset", "2.5", "preset", 2, 2},
                      StoredTextCase{"preset", "", "preset", 0, 0}));

// ---------------------------------------------------------------------------
// Save

TEST_F(DialogTest, SaveWithoutChangesWritesAllNineKeysInOrder) {
  ASSERT_NO_FATAL_FAILURE(Open());
  SaveAndFlush();
  // Save accepts the dialog and hides it.
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog->isVisible());
  // RecordingPort keeps the keys in the order the dialog wrote them.
  EXPECT_EQ(port->written,
            (std::vector<std::string>{"gravity", "edge", "bounce", "gravstrngth", "elements",
                                      "adaptive", "kaleido", "speed", "preset"}));
  EXPECT_EQ(FileValues(), (Values{{"gravity", "strange"},
                                  {"edge", "warp"},
                                  {"bounce", "100"},
                                  {"gravstrngth", "50"},
                                  {"elements", "125"},
                                  {"adaptive", "0"},
                                  {"kaleido", "1"},
                                  {"speed", "20"},
                                  {"preset", "0"}}));
}

// Stored values inside their ranges come back unchanged. gravstrngth=500 is held to the slider's
// maximum and written as 100.
TEST_F(DialogTest, SaveWritesStoredValuesBackAndClampedOnesInRange) {
  StoreFile(
      "gravity=zero\nedge=bounce\nbounce=35\ngravstrngth=500\nelements=77\nadaptive=1\n"
      "kaleido=0\nspeed=12.5\npreset=3");
  ASSERT_NO_FATAL_FAILURE(Open());
  SaveAndFlush();
  EXPECT_EQ(FileValues(), (Values{{"gravity", "zero"},
                                  {"edge", "bounce"},
                                  {"bounce", "35"},
                                  {"gravstrngth", "100"},
                                  {"elements", "77"},
                                  {"adaptive", "1"},
                                  {"kaleido", "0"},
                                  {"speed", "12.5"},
                                  {"preset", "3"}}));
}

// A stored speed and the slider position it should give, which is twice the speed.
struct SpeedCase {
  const char* stored;
  int position;
};

void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.stored; }

class Speed : public DialogTest, public ::testing::WithParamInterface<SpeedCase> {};

// The text makes a full round trip: "20.5" becomes position 41, and Save writes "20.5" again.
TEST_P(Speed, HalvesGoThroughTheSliderUnchanged) {
  StoreFile(QByteArray("speed=") + GetParam().stored);
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(Child<QSlider>("speed")->value(), GetParam().position);
  SaveAndFlush();
  EXPECT_EQ(FileValues()["speed"], GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Halves, Speed,
                         ::testing::Values(SpeedCase{"20.5", 41}, SpeedCase{"21.5", 43},
                                           SpeedCase{"0.5", 1}, SpeedCase{"20", 40},
                                           SpeedCase{"50", 100}));

// The option clicked, and the key and text Save should write for it.
struct OptionCase {
  const char* option;
  const char* key;
  const char* text;
};

// Names a case by its option's control.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.option; }

class OptionClick : public DialogTest, public ::testing::WithParamInterface<OptionCase> {};

// From stored texts that match no option, so every click shows.
TEST_P(OptionClick, SaveWritesTheClickedOptionsText) {
  // Neither stored text matches an option, so the file cannot end up with the expected text unless
  // the click sets it.
  StoreFile("gravity=sideways\nedge=inward");
  ASSERT_NO_FATAL_FAILURE(Open());
  // Click hits the option's indicator at its left edge, as a user would.
  Click(Child<QWidget>(GetParam().option));
  SaveAndFlush();
  // The written text is the fixed text for the option, not its caption.
  EXPECT_EQ(FileValues()[GetParam().key], GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionClick,
    ::testing::Values(OptionCase{"grav_norm", "gravity", "norm"},
                      OptionCase{"grav_black", "gravity", "blackhole"},
                      OptionCase{"grav_flock", "gravity", "flock"},
                      OptionCase{"grav_fract", "gravity", "strange"},
                      OptionCase{"grav_none", "gravity", "zero"},
                      OptionCase{"edge_curve", "edge", "curve"},
                      OptionCase{"edge_warp", "edge", "warp"},
                      OptionCase{"edge_not", "edge", "none"},
                      OptionCase{"edge_bounce", "edge", "bounce"}),
    [](const auto& info) { return std::string(info.param.option); });

// "Norm" matches no gravity option because matching is case-sensitive, and "sideways" matches no
// edge.
TEST_F(DialogTest, UnknownModeTextsAreWrittenBackUnchangedWithoutAClick) {
  StoreFile("gravity=Norm\nedge=sideways");
  ASSERT_NO_FATAL_FAILURE(Open());
  // Moving other controls does not touch them.
  Click(Child<QWidget>("kaleido"));
  SaveAndFlush();
  EXPECT_EQ(FileValues()["gravity"], "Norm");
  EXPECT_EQ(FileValues()["edge"], "sideways");
  EXPECT_EQ(FileValues()["kaleido"], "0");
}

// Checks that the edge choice only enables or disables the bounciness slider and never changes its
// value.
TEST_F(DialogTest, BouncyThenFlypaperDisablesBouncinessAndSaveStillWritesIt) {
  ASSERT_NO_FATAL_FAILURE(Open());
  auto* slider = Child<QSlider>("bounce_strength");
  Click(Child<QWidget>("edge_bounce"));
  ASSERT_TRUE(slider->isEnabled());
  slider->setFocus();
  for (int i = 0; i < 13; ++i) QTest::keyClick(slider, Qt::Key_PageDown);  // 100 - 13 x 5
  EXPECT_EQ(slider->value(), 35);
  // Choosing Flypaper disables the slider, but its value stays, and Save still writes it.
  Click(Child<QWidget>("edge_warp"));
  EXPECT_FALSE(slider->isEnabled());
  EXPECT_EQ(slider->value(), 35);
  SaveAndFlush();
  EXPECT_EQ(FileValues()["bounce"], "35");
  EXPECT_EQ(FileValues()["edge"], "warp");
}

// Checks that the preset is written as the list index.
TEST_F(DialogTest, PresetWritesTheChosenIndexAndNoneAsZero) {
  // Preset 3 opens the list on its fourth entry.
  StoreFile("preset=3");
  ASSERT_NO_FATAL_FAILURE(Open());
  auto* list = Child<QComboBox>("preset");
  EXPECT_EQ(list->currentText().toStdString(), "Zone Out");
  list->setFocus();
  // Home moves to index 0, "(none)", which is written as "0".
  QTest::keyClick(list, Qt::Key_Home);
  EXPECT_EQ(list->currentText().toStdString(), "(none)");
  SaveAndFlush();
  EXPECT_EQ(FileValues()["preset"], "0");
}

// ---------------------------------------------------------------------------
// Every way out but Save

struct CloseCase {
  // A test name and a function that closes the dialog in that way.
  const char* name;
  void (*close)(frmConfig&);
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseWithoutSave : public DialogTest, public ::testing::WithParamInterface<CloseCase> {};

// Changes several controls, closes the dialog without Save, and expects the file's bytes to be
// exactly as they were.
TEST_P(CloseWithoutSave, LeavesTheFileByteForByte) {
  // Spacing and a comment as a hand edit might leave them.
  StoreFile("; mine\ngravity = blackhole\nedge=bounce\nspeed=20.50\nelements=9999");
  const QByteArray before = FileBytes();
  ASSERT_NO_FATAL_FAILURE(Open());
  Click(Child<QWidget>("grav_norm"));
  Click(Child<QWidget>("edge_curve"));
  Click(Child<QWidget>("adapt"));
  // The speed slider is moved directly rather than by a user action.
  Child<QSlider>("speed")->setValue(3);
  GetParam().close(*dialog);
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(dialog->isVisible());
  // Nothing at all was written through the port, not even unchanged keys.
  EXPECT_TRUE(port->written.empty());
  // The store is flushed and then destroyed before the file is read, so the comparison sees
  // whatever the store leaves on disk at its end.
  store->Flush();
  store.reset();
  EXPECT_EQ(FileBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CloseWithoutSave,
    ::testing::Values(
        CloseCase{"Cancel",
                  [](frmConfig& d) {
                    // Command2 is the Cancel button.
                    QTest::mouseClick(d.findChild<QWidget*>("Command2"), Qt::LeftButton);
                  }},
        CloseCase{"Escape", [](frmConfig& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        CloseCase{"WindowClose", [](frmConfig& d) { d.close(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantlume
