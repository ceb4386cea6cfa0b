// The Win32 dialog's controls, its opening from the stored settings, Save
// and the ways of closing without saving.

#include "dialog_fixture.h"

namespace vantlume {
namespace {

using Values = std::map<std::string, std::string>;

// ---------------------------------------------------------------------------
// Layout, captions and tooltips (Wine's prefix has 96 DPI: 15 twips a pixel).

struct ControlCase {
  // Used as the parameterized test's name and printed by PrintTo.
  const char* name;
  int id;
  int frame;                     // the container it is placed in; 0: the window
  int left, top, width, height;  // twips, in the container
  const wchar_t* caption;
  const wchar_t* tooltip;
};

// Lets gtest show a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

class Layout : public DialogTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(Layout, ControlSitsAtItsPlaceWithItsCaptionAndTooltip) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // The twip-to-pixel arithmetic below holds only at 96 DPI, so any other DPI stops the case here.
  ASSERT_EQ(dialog->Dpi(), 96);
  const ControlCase& c = GetParam();
  ASSERT_NE(Item(c.id), nullptr);
  // RectIn gives the control's rectangle relative to the container in c.frame, or to the dialog
  // window when that is 0.
  const RECT r = RectIn(c.id, c.frame);
  // Twips are divided by 15 with integer division. For example, Frame3 at left 120 and width 2295
  // twips must span pixels 8 to 161 (2415 / 15).
  EXPECT_EQ(std::vector<long>({r.left, r.top, r.right, r.bottom}),
            std::vector<long>({c.left / 15, c.top / 15, (c.left + c.width) / 15, (c.top + c.height) / 15}));
  EXPECT_EQ(Narrow(TextOf(Item(c.id))), Narrow(c.caption));
  EXPECT_EQ(Narrow(TooltipOf(c.id)), Narrow(c.tooltip));
  if (c.id != control::credits) {  // inside the viewport, never disabled
    // The second query, which the credits strip skips, must give the same tooltip text as the
    // first.
    EXPECT_EQ(Narrow(TooltipOf(c.id, true)), Narrow(c.tooltip));
  }
  EXPECT_TRUE(IsWindowVisible(Item(c.id)));
}

using namespace control;

// The lambda names each instantiated test after ControlCase::name, so a failure reports the
// control by name.
INSTANTIATE_TEST_SUITE_P(
    Controls, Layout,
    ::testing::Values(
        ControlCase{"Frame3", Frame3, 0, 120, 120, 2295, 2175, L"Gravity Type", L""},
        ControlCase{"grav_norm", grav_norm, Frame3, 120, 240, 1935, 195, L"Normal",
                    L"\"Normal\" -- Everything falls down."},
        ControlCase{"grav_black", grav_black, Frame3, 120, 480, 2055, 195, L"Black Hole",
                    L"Everything 'falls' toward the center of the screen."},
        ControlCase{"grav_flock", grav_flock, Frame3, 120, 720, 1575, 195, L"Flock",
                    L"Everything falls toward the center of the 'flock'."},
        ControlCase{"grav_fract", grav_fract, Frame3, 120, 960, 1695, 255, L"Strange Attraction",
                    L"Each element is drawn toward the elements closest to it."},
        ControlCase{"grav_none", grav_none, Frame3, 120, 1200, 1695, 255, L"Weightless",
                    L"No gravitational affect is used."},
        ControlCase{"Label3", Label3, Frame3, 120, 1560, 1575, 255, L"Gravity strength", L""},
        ControlCase{"grav_strength", grav_strength, Frame3, 120, 1800, 1935, 255, L"",
                    L"Strength of the gravity / attraction."},
        ControlCase{"Frame1", Frame1, 0, 2520, 120, 2295, 2175, L"Complexity", L""},
        ControlCase{"Label5", Label5, Frame1, 120, 300, 1215, 255, L"Speed limit", L""},
        ControlCase{"speed", speed, Frame1, 120, 540, 2055, 255, L"", L""},
        ControlCase{"Label2", Label2, Frame1, 120, 960, 1575, 255, L"Number of sprites", L""},
        ControlCase{"num_elements", num_elements, Frame1, 120, 1200, 2055, 255, L"",
                    L"Slide to select the number of images to be displayed.  Larger settings "
                    L"will result in a slow display on many computers."},
        ControlCase{"adapt", adapt, 0, 2640, 1680, 1575, 255, L"Adaptive Settings",
                    L"Check this, and the screensaver will find the best number of sprites to "
                    L"display with the current settings to prevent a slow or 'choppy' display."},
        ControlCase{"kaleido", kaleido, Frame1, 120, 1800, 1815, 255, L"Kaleidoscope",
                    L"Check to enable a kaleidoscope display."},
        ControlCase{"Frame2", Frame2, 0, 120, 2280, 2295, 1935, L"Screen Edges", L""},
        ControlCase{"edge_curve", edge_curve, Frame2, 120, 240, 2055, 255, L"Curved space",
                    L"Objects passing beyond the edge of the screen will appear at the opposite "
                    L"edge."},
        ControlCase{"edge_warp", edge_warp, Frame2, 120, 480, 2055, 255, L"Flypaper",
                    L"Objects reaching the edge of the screen will stop moving, but will still "
                    L"react to any gravity."},
        ControlCase{"edge_not", edge_not, Frame2, 120, 720, 1335, 255, L"No effect",
                    L"Items passing the screen edge will continue on as though nothing happened."},
        ControlCase{"edge_bounce", edge_bounce, Frame2, 120, 960, 1935, 255, L"Bouncy bouncy",
                    L"Objects hitting the screen edge will bounce off, as though hitting a wall."},
        ControlCase{"Label4", Label4, Frame2, 240, 1320, 1695, 255, L"Bounciness", L""},
        ControlCase{"bounce_strength", bounce_strength, Frame2, 120, 1560, 2055, 255, L"",
                    L"If the screen edges are 'bouncy', use this slider to decide how bouncy "
                    L"they are."},
        ControlCase{"Frame4", Frame4, 0, 2520, 2280, 2295, 1935, L"", L""},
        ControlCase{"Label1", Label1, Frame4, 120, 240, 855, 255, L"Presets", L""},
        ControlCase{"preset", preset, Frame4, 120, 480, 2055, 315, L"(none)", L""},
        ControlCase{"Command1", Command1, Frame4, 120, 960, 855, 375, L"Save", L"Save these settings."},
        ControlCase{"Command2", Command2, Frame4, 120, 1440, 855, 375, L"Cancel",
                    L"Close this window without making any changes."},
        ControlCase{"Picture1", Picture1, Frame4, 1080, 960, 1095, 855, L"", L""},
        // The strip fills the viewport inside its border, and runs on below.
        ControlCase{"credits", credits, 0, 0, 0, 1095, 13080, L"", L"Click for credits and instructions"},
        ControlCase{"Picture2", Picture2, 0, 120, 4320, 4695, 495, L"", L"Click Me!!"},
        ControlCase{"Command3", Command3, 0, 120, 4920, 4695, 255, L"Technical support",
                    L"Need help?  Click here!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, WindowIsAFixedCentredConfigurationDialogWithoutCloseBox) {
  ASSERT_NO_FATAL_FAILURE(Open());
  HWND w = dialog->Window();
  EXPECT_EQ(Narrow(TextOf(w)), "Configuration");
  RECT client;
  GetClientRect(w, &client);
  // The client area is 4935 by 5355 twips, which is 329 by 357 pixels at 15 twips a pixel.
  EXPECT_EQ(std::make_pair(client.right, client.bottom), std::make_pair(4935L / 15, 5355L / 15));
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  // Without WS_SYSMENU the caption has no close box, and without the frame and box styles the
  // window can't be resized, minimized or maximized.
  EXPECT_FALSE(style & (WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  // Both the large and the small icon must be set on the window.
  EXPECT_NE(SendMessageW(w, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(w, WM_GETICON, ICON_SMALL, 0), 0);

  RECT outer;
  GetWindowRect(w, &outer);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT work = monitor.rcWork;
  // Sums of opposite edges are compared rather than halved centres, so an odd leftover pixel in
  // either direction is still accepted.
  EXPECT_LE(std::abs((outer.left + outer.right) - (work.left + work.right)), 1);
  EXPECT_LE(std::abs((outer.top + outer.bottom) - (work.top + work.bottom)), 1);

  HWND list = Item(preset);
  // The low two style bits hold the combo box kind, and a drop-down list (value 3) lets the user
  // pick entries but not type text.
  EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
  std::string entries;
  for (int i = 0; i < SendMessageW(list, CB_GETCOUNT, 0, 0); ++i) {
    wchar_t text[64] = {};
    SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    entries += (i > 0 ? "|" : "") + Narrow(text);
  }
  // The entries must appear in this order, since the preset's stored index is a position in the
  // list.
  EXPECT_EQ(entries, "(none)|Fireworks|Follow the leader|Zone Out|Waterfall");

  // Per slider: its range ends, its arrow-key step (small), its Page Up/Down step (large) and the
  // spacing between ticks.
  struct Range {
    int id;
    int least, greatest, small, large, tick;
  };
  for (const Range& r : {Range{grav_strength, 1, 100, 1, 5, 5}, Range{bounce_strength, 1, 100, 1, 5, 5},
                         Range{speed, 1, 100, 1, 5, 5}, Range{num_elements, 4, 200, 1, 15, 10}}) {
    HWND s = Item(r.id);
    const LONG sliderStyle = GetWindowLongW(s, GWL_STYLE);
    // Of the orientation and tick-side bits only auto-ticks may be set, which makes the slider
    // horizontal with its ticks below.
    EXPECT_EQ(sliderStyle & (TBS_VERT | TBS_AUTOTICKS | TBS_TOP | TBS_BOTH), TBS_AUTOTICKS) << r.id;
    // Ticks every `tick` from the least position on, the ends included.
    const auto tic = [s](int i) { return int(SendMessageW(s, TBM_GETTIC, i, 0)); };
    EXPECT_EQ(std::vector<int>({int(SendMessageW(s, TBM_GETRANGEMIN, 0, 0)),
                                int(SendMessageW(s, TBM_GETRANGEMAX, 0, 0)),
                                int(SendMessageW(s, TBM_GETLINESIZE, 0, 0)),
                                int(SendMessageW(s, TBM_GETPAGESIZE, 0, 0)), tic(1) - tic(0)}),
              std::vector<int>({r.least, r.greatest, r.small, r.large, r.tick}))
        << r.id;
    // TBM_GETTIC leaves out the ticks at the two ends, so its first tick lies one step past the
    // least position. For the element count that is 4 + 10 = 14.
    EXPECT_EQ(tic(0), r.least + r.tick) << r.id;
  }
}

// ---------------------------------------------------------------------------
// Opening

TEST_F(DialogTest, EmptyStoreOpensWithTheDialogDefaultsAndReadsOnly) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_TRUE(Checked(grav_fract));
  // The chosen gravity is kept as text, not as a radio id.
  EXPECT_EQ(dialog->ChosenGravity, "strange");
  EXPECT_TRUE(Checked(edge_warp));
  EXPECT_EQ(dialog->ChosenEdge, "warp");
  // The bounciness slider is enabled only for the bounce edge, and the default edge is warp.
  EXPECT_FALSE(IsWindowEnabled(Item(bounce_strength)));
  EXPECT_EQ(Position(grav_strength), 50);
  EXPECT_EQ(Position(bounce_strength), 100);
  EXPECT_EQ(Position(num_elements), 125);
  // The speed slider holds speed in halves, so position 40 stands for the speed 20 that Save
  // writes back.
  EXPECT_EQ(Position(speed), 40);
  EXPECT_TRUE(Checked(kaleido));
  EXPECT_FALSE(Checked(adapt));
  EXPECT_EQ(Narrow(TextOf(Item(preset))), "(none)");
  EXPECT_EQ(dialog->CreditsOffset, 0);
  // Opening only reads: nothing is written to the store until Save.
  EXPECT_TRUE(store.written.empty());
}

// A stored gravity or edge text, the radio button expected checked for it, and whether bounciness
// should be enabled.
struct OptionOpenCase {
  const char* key;
  const char* stored;
  int selected;
  bool sliderEnabled;
};

void PrintTo(const OptionOpenCase& c, std::ostream* os) { *os << c.key << "=\"" << c.stored << '"'; }

class StoredOption : public DialogTest, public ::testing::WithParamInterface<OptionOpenCase> {};

// Matching is case-sensitive. "Bounce" and "Norm" match nothing, so they leave whichever radio the
// window is built with (edge_not, grav_flock).
TEST_P(StoredOption, SelectsItsOptionAndEnablesBouncinessOnlyForBounce) {
  const OptionOpenCase& c = GetParam();
  store.values[c.key] = c.stored;
  ASSERT_NO_FATAL_FAILURE(Open());
  const bool gravity = std::string(c.key) == "gravity";
  const int first = gravity ? grav_norm : edge_curve;
  const int last = gravity ? grav_none : edge_bounce;
  // This relies on each group's ids being consecutive: grav_norm to grav_none, and edge_curve to
  // edge_bounce.
  for (int id = first; id <= last; ++id) EXPECT_EQ(Checked(id), id == c.selected) << id;
  // The stored text is kept as chosen even when no radio matches it, which is what lets Save write
  // it back unchanged.
  EXPECT_EQ(gravity ? dialog->ChosenGravity : dialog->ChosenEdge, c.stored);
  // IsWindowEnabled returns a BOOL, and comparing it with FALSE turns it into a bool the
  // expectation can match.
  EXPECT_EQ(IsWindowEnabled(Item(bounce_strength)) != FALSE, c.sliderEnabled);
}

// A text that matches no option leaves the option the window is built with.
INSTANTIATE_TEST_SUITE_P(
    Options, StoredOption,
    ::testing::Values(OptionOpenCase{"edge", "bounce", edge_bounce, true},
                      OptionOpenCase{"edge", "none", edge_not, false},
                      OptionOpenCase{"edge", "warp", edge_warp, false},
                      OptionOpenCase{"edge", "curve", edge_curve, false},
                      OptionOpenCase{"edge", "Bounce", edge_not, false},
                      OptionOpenCase{"edge", "sideways", edge_not, false},
                      OptionOpenCase{"gravity", "norm", grav_norm, false},
                      OptionOpenCase{"gravity", "blackhole", grav_black, false},
                      OptionOpenCase{"gravity", "flock", grav_flock, false},
                      OptionOpenCase{"gravity", "strange", grav_fract, false},
                      OptionOpenCase{"gravity", "zero", grav_none, false},
                      OptionOpenCase{"gravity", "Norm", grav_flock, false}));

// Texts the system never writes open with every control in its range, read
// by the rules every reader of the key follows.
struct StoredTextCase {
  // A stored key and text, the control the key sets, and what that control must show once the
  // dialog opens.
  const char* key;
  const char* text;
  int id;
  int value;  // slider position, check state 0/1 or list index
};

void PrintTo(const StoredTextCase& c, std::ostream* os) { *os << c.key << "=" << c.text; }

class StoredText : public DialogTest, public ::testing::WithParamInterface<StoredTextCase> {};

TEST_P(StoredText, OpensWithTheControlInRange) {
  const StoredTextCase& c = GetParam();
  store.values[c.key] = c.text;
  ASSERT_NO_FATAL_FAILURE(Open());
  wchar_t cls[32] = {};
  GetClassNameW(Item(c.id), cls, 32);
  const std::wstring kind = cls;
  // How the control is read depends on its window class: a trackbar's position, a combo box's
  // selected index, or else the check state as 0 or 1.
  const int value = kind == TRACKBAR_CLASSW ? Position(c.id)
                    : kind == WC_COMBOBOXW  ? int(SendMessageW(Item(c.id), CB_GETCURSEL, 0, 0))
                                            : int(Checked(c.id));
  EXPECT_EQ(value, c.value);
}

// Out-of-range numbers clamp: gravity strength 500 gives 100 and -7 gives 1, 999 elements give
// 200, and preset 9 gives the last entry. " 13.5 " rounds to 14, while "strong" and "nan" open at
// the defaults, 50 and 125. Speed 75 in halves would pass the slider's top, so it shows 100. Any
// positive kaleido or adaptive value checks its box.
INSTANTIATE_TEST_SUITE_P(
    Texts, StoredText,
    ::testing::Values(StoredTextCase{"gravstrngth", "500", grav_strength, 100},
                      StoredTextCase{"gravstrngth", "-7", grav_strength, 1},
                      StoredTextCase{"gravstrngth", "strong", grav_strength, 50},
                      StoredTextCase{"gravstrngth", " 13.5 ", grav_strength, 14},
                      StoredTextCase{"bounce", "1e9", bounce_strength, 100},
                      StoredTextCase{"elements", "3", num_elements, 4},
                      StoredTextCase{"elements", "999", num_elements, 200},
                      StoredTextCase{"elements", "nan", num_elements, 125},
                      StoredTextCase{"speed", "0", speed, 1},
                      StoredTextCase{"speed", "75", speed, 100},
                      StoredTextCase{"speed", "20,5", speed, 40},
                      StoredTextCase{"kaleido", "5", kaleido, 1},
                      StoredTextCase{"kaleido", "-1", kaleido, 0},
                      StoredTextCase{"adaptive", "2", adapt, 1},
                      StoredTextCase{"preset", "9", preset, 4},
                      StoredTextCase{"preset", "-1", preset, 0},
                      StoredTextCase{"preset", "", preset, 0}));

// ---------------------------------------------------------------------------
// Save

TEST_F(DialogTest, SaveWithoutChangesWritesAllNineKeysInOrderAndCloses) {
  ASSERT_NO_FATAL_FAILURE(Open());
  HWND window = dialog->Window();
  Click(Command1);
  // Save both reports Saved and destroys the window.
  EXPECT_EQ(dialog->Result(), frmConfig::Outcome::Saved);
  EXPECT_FALSE(IsWindow(window));
  // Each key is written once, in this order.
  EXPECT_EQ(store.written, (std::vector<std::string>{"gravity", "edge", "bounce", "gravstrngth", "elements",
                                                     "adaptive", "kaleido", "speed", "preset"}));
  // Even an unchanged dialog writes every key, its defaults included. Speed is written as half the
  // slider position: 40 gives "20".
  EXPECT_EQ(store.values, (Values{{"gravity", "strange"}, {"edge", "warp"}, {"bounce", "100"},
                                  {"gravstrngth", "50"}, {"elements", "125"}, {"adaptive", "0"},
                                  {"kaleido", "1"}, {"speed", "20"}, {"preset", "0"}}));
}

TEST_F(DialogTest, SaveWritesStoredValuesBackAndClampedOnesInRange) {
  store.values = {{"gravity", "zero"}, {"edge", "bounce"}, {"bounce", "35"},
                  {"gravstrngth", "500"}, {"elements", "77"}, {"adaptive", "1"},
                  {"kaleido", "0"}, {"speed", "12.5"}, {"preset", "3"}};
  ASSERT_NO_FATAL_FAILURE(Open());
  Click(Command1);
  // Only gravity strength changes, clamped from 500 to the slider's 100. Speed "12.5" goes to
  // position 25 and is written back as "12.5".
  EXPECT_EQ(store.values, (Values{{"gravity", "zero"}, {"edge", "bounce"}, {"bounce", "35"},
                                  {"gravstrngth", "100"}, {"elements", "77"}, {"adaptive", "1"},
                                  {"kaleido", "0"}, {"speed", "12.5"}, {"preset", "3"}}));
}

TEST_F(DialogTest, SpeedHalvesGoThroughTheSliderUnchanged) {
  // Each stored speed opens at twice its value (20.5 at 41, 0.5 at 1), and Save halves the
  // position back to the same text.
  for (const auto& [stored, position] : {std::pair{"20.5", 41}, std::pair{"21.5", 43},
                                         std::pair{"0.5", 1}, std::pair{"20", 40}, std::pair{"50", 100}}) {
    SCOPED_TRACE(stored);
    store.values = {{"speed", stored}};
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Position(speed), position);
    Click(Command1);
    EXPECT_EQ(store.values["speed"], stored);
  }
}

TEST_F(DialogTest, SaveWritesTheClickedOptionsText) {
  const std::pair<int, const char*> clicks[] = {
      {grav_norm, "norm"},   {grav_black, "blackhole"}, {grav_flock, "flock"},
      {grav_fract, "strange"}, {grav_none, "zero"},     {edge_curve, "curve"},
      {edge_warp, "warp"},   {edge_not, "none"},        {edge_bounce, "bounce"}};
  // Each click is checked on a freshly opened dialog, so every option is tried from the same
  // starting state.
  for (const auto& [id, text] : clicks) {
    SCOPED_TRACE(text);
    // From stored texts that match no option, so every click shows.
    store.values = {{"gravity", "sideways"}, {"edge", "inward"}};
    ASSERT_NO_FATAL_FAILURE(Open());
    Click(id);
    EXPECT_TRUE(Checked(id));
    Click(Command1);
    // This picks the key by id order, which relies on every gravity id being at most grav_none and
    // every edge id above it.
    EXPECT_EQ(store.values[id <= grav_none ? "gravity" : "edge"], text);
  }
}

TEST_F(DialogTest, UnknownModeTextsAreWrittenBackUnchangedWithoutAClick) {
  store.values = {{"gravity", "Norm"}, {"edge", "sideways"}};
  ASSERT_NO_FATAL_FAILURE(Open());
  Click(kaleido);
  // Unknown gravity and edge texts survive Save when no radio was clicked, while a clicked kaleido
  // box turns from its default checked state into "0".
  Click(Command1);
  EXPECT_EQ(store.values["gravity"], "Norm");
  EXPECT_EQ(store.values["edge"], "sideways");
  EXPECT_EQ(store.values["kaleido"], "0");
}

TEST_F(DialogTest, BouncyThenFlypaperDisablesBouncinessAndSaveStillWritesIt) {
  ASSERT_NO_FATAL_FAILURE(Open());
  HWND slider = Item(bounce_strength);
  Click(edge_bounce);
  ASSERT_TRUE(IsWindowEnabled(slider));
  SetFocus(slider);
  for (int i = 0; i < 13; ++i) {  // 100 - 13 x 5; Page Up moves a trackbar left
    SendMessageW(slider, WM_KEYDOWN, VK_PRIOR, 0);
    SendMessageW(slider, WM_KEYUP, VK_PRIOR, 0);
  }
  EXPECT_EQ(Position(bounce_strength), 35);
  // Leaving bounce disables the slider but keeps its position, and Save still writes that position
  // as the bounce value.
  Click(edge_warp);
  EXPECT_FALSE(IsWindowEnabled(slider));
  EXPECT_EQ(Position(bounce_strength), 35);
  Click(Command1);
  EXPECT_EQ(store.values["bounce"], "35");
  EXPECT_EQ(store.values["edge"], "warp");
}

TEST_F(DialogTest, PresetWritesTheChosenIndexAndNoneAsZero) {
  store.values = {{"preset", "3"}};
  ASSERT_NO_FATAL_FAILURE(Open());
  HWND list = Item(preset);
  // The stored index 3 opens on the fourth entry.
  EXPECT_EQ(Narrow(TextOf(list)), "Zone Out");
  SetFocus(list);
  // Home moves the drop-down list to its first entry, "(none)", which Save writes as index 0.
  SendMessageW(list, WM_KEYDOWN, VK_HOME, 0);
  Pump();
  EXPECT_EQ(Narrow(TextOf(list)), "(none)");
  Click(Command1);
  EXPECT_EQ(store.values["preset"], "0");
}

// ---------------------------------------------------------------------------
// Every way out but Save

struct CloseCase {
  // Each way gets the dialog's window and its Cancel button, and uses only the one it needs.
  const char* name;
  void (*close)(HWND dialog, HWND cancel);
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseWithoutSave : public DialogTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseWithoutSave, WritesNothing) {
  // Both "20.50" and "9999" would be written back differently by a Save (as "20.5" and 200), so
  // any write would show up in the comparison below.
  store.values = {{"gravity", "blackhole"}, {"edge", "bounce"}, {"speed", "20.50"}, {"elements", "9999"}};
  const Values before = store.values;
  ASSERT_NO_FATAL_FAILURE(Open());
  Click(grav_norm);
  Click(edge_curve);
  Click(adapt);
  // Every control is changed before closing, so a close that saved would alter the store.
  SendMessageW(Item(speed), TBM_SETPOS, TRUE, 3);
  HWND window = dialog->Window();
  GetParam().close(window, Item(Command2));
  Pump();
  // All four ways, destroying the window included, end as Cancelled with the window gone.
  EXPECT_EQ(dialog->Result(), frmConfig::Outcome::Cancelled);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(store.written.empty());
  EXPECT_EQ(store.values, before);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CloseWithoutSave,
    ::testing::Values(
        CloseCase{"Cancel", [](HWND, HWND cancel) { SendMessageW(cancel, BM_CLICK, 0, 0); }},
        // What the dialog manager makes of the Escape key.
        CloseCase{"Escape", [](HWND d, HWND) { SendMessageW(d, WM_COMMAND, IDCANCEL, 0); }},
        CloseCase{"WindowClose", [](HWND d, HWND) { SendMessageW(d, WM_CLOSE, 0, 0); }},
        CloseCase{"Destroyed", [](HWND d, HWND) { DestroyWindow(d); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, EnterWithNoButtonFocusedDoesNothing) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // IDOK is what the dialog manager sends for Enter when no push button has the focus. It must
  // leave the dialog open and write nothing, since only the Save button saves.
  SendMessageW(dialog->Window(), WM_COMMAND, IDOK, 0);
  Pump();
  EXPECT_EQ(dialog->Result(), frmConfig::Outcome::Open);
  EXPECT_TRUE(store.written.empty());
}

}  // namespace
}  // namespace vantlume
