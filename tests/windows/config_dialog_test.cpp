// The Win32 dialog binds its controls to the dialog's rules: each control of
// the designed table in its place, the stored settings shown, clicks and
// keys reaching Save, a Save that cannot be written, and every other way out
// writing nothing.

#include <cstring>

#include "dialog_fixture.h"
#include "settings/readers.h"
#include "win/registry_store.h"

namespace vantlume {
namespace {

using Values = std::map<std::string, std::string>;

// The store's texts as "key=text" words in the keys' order.
std::string Joined(const Values& values) {
  std::string joined;
  // A std::map walks its keys in sorted order, so the text lists adaptive first and speed last
  // whatever order they were written in; the blank goes only between pairs.
  for (const auto& [key, text] : values) joined += (joined.empty() ? "" : " ") + key + "=" + text;
  return joined;
}

// Wine's prefix has 96 DPI: 15 twips a pixel.
TEST_F(DialogTest, EveryControlSitsInItsPlaceWithItsCaptionAndTooltip) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // Each expected pixel below is twips divided by 15, which holds only at 96 DPI, so the test
  // stops here instead of failing every control.
  ASSERT_EQ(dialog->Dpi(), 96);
  for (const ControlPlace& place : kDialogControls) {
    SCOPED_TRACE(std::string(place.Name));
    ASSERT_NE(Item(place.Id), nullptr);
    // The strip's place is in its viewport, inside the border.
    const Control frame = place.Kind == ControlKind::Strip ? Control::None : place.Container;
    const RECT r = RectIn(place.Id, frame);
    const TwipRect& at = place.At;
    // Integer division truncates each edge on its own: a control at 855 twips with a width of 1000
    // sits from 57 to 123 pixels, since 1855 / 15 is 123.67.
    EXPECT_EQ(std::vector<long>({r.left, r.top, r.right, r.bottom}),
              std::vector<long>({at.left / 15, at.top / 15, (at.left + at.width) / 15, (at.top + at.height) / 15}));
    // The list shows its entry; a picture's text is its name for screen
    // readers.
    std::string caption = place.Kind == ControlKind::List ? "(none)" : std::string(place.Caption);
    for (const ControlName& picture : kPictureNames) {
      if (picture.Id == place.Id) caption = picture.Name;
    }
    EXPECT_EQ(Utf8(TextOf(Item(place.Id))), caption);
    EXPECT_EQ(Utf8(TooltipOf(place.Id)), place.Tooltip);
    if (place.Kind != ControlKind::Strip) {  // inside the viewport, never disabled
      // Here the tool is found by the control's id on the dialog window instead of by its handle,
      // the entry that stands for the control's area.
      EXPECT_EQ(Utf8(TooltipOf(place.Id, true)), place.Tooltip);
    }
    EXPECT_TRUE(IsWindowVisible(Item(place.Id)));
  }
}

TEST_F(DialogTest, WindowIsAFixedCentredConfigurationDialogWithoutCloseBox) {
  ASSERT_NO_FATAL_FAILURE(Open());
  HWND w = dialog->Window();
  EXPECT_EQ(Utf8(TextOf(w)), "Configuration");
  RECT client;
  GetClientRect(w, &client);
  // 4935 by 5355 twips at 15 a pixel is a client area of 329 by 357 pixels, with no rounding.
  EXPECT_EQ(std::make_pair(client.right, client.bottom), std::make_pair(4935L / 15, 5355L / 15));
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  // Without WS_SYSMENU the caption has no close box, and without a thick frame or the minimise and
  // maximise boxes the size cannot change.
  EXPECT_FALSE(style & (WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_NE(SendMessageW(w, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(w, WM_GETICON, ICON_SMALL, 0), 0);

  RECT outer;
  GetWindowRect(w, &outer);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT work = monitor.rcWork;
  // Comparing sums of opposite edges compares twice each centre, so nothing is halved and rounded;
  // the tolerance of 1 allows for an odd width or height.
  EXPECT_LE(std::abs((outer.left + outer.right) - (work.left + work.right)), 1);
  EXPECT_LE(std::abs((outer.top + outer.bottom) - (work.top + work.bottom)), 1);

  HWND list = Item(Control::preset);
  // The low two bits of a combo box's style hold its type, so masking with 3 tells a drop-down
  // list from a simple box or an editable drop-down.
  EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
  std::string entries;
  for (int i = 0; i < SendMessageW(list, CB_GETCOUNT, 0, 0); ++i) {
    wchar_t text[64] = {};
    SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    entries += (i > 0 ? "|" : "") + Utf8(text);
  }
  EXPECT_EQ(entries, "(none)|Fireworks|Follow the leader|Zone Out|Waterfall");

  for (const ControlPlace& place : kDialogControls) {
    if (place.Kind != ControlKind::Slider) continue;
    HWND s = Item(place.Id);
    const LONG sliderStyle = GetWindowLongW(s, GWL_STYLE);
    // Of these flags only TBS_AUTOTICKS may be set: the slider lies horizontal with its ticks on
    // the default side, marked automatically from the tick frequency.
    EXPECT_EQ(sliderStyle & (TBS_VERT | TBS_AUTOTICKS | TBS_TOP | TBS_BOTH), TBS_AUTOTICKS) << place.Name;
    // Ticks every so many from the least position on, the ends included.
    const auto tic = [s](int i) { return int(SendMessageW(s, TBM_GETTIC, i, 0)); };
    const SliderSteps& r = place.Steps;
    EXPECT_EQ(std::vector<int>({int(SendMessageW(s, TBM_GETRANGEMIN, 0, 0)),
                                int(SendMessageW(s, TBM_GETRANGEMAX, 0, 0)),
                                int(SendMessageW(s, TBM_GETLINESIZE, 0, 0)),
                                int(SendMessageW(s, TBM_GETPAGESIZE, 0, 0)), tic(1) - tic(0)}),
              std::vector<int>({r.Least, r.Greatest, r.Small, r.Large, r.TickEvery}))
        << place.Name;
    EXPECT_EQ(tic(0), r.Least + r.TickEvery) << place.Name;
  }
}

TEST_F(DialogTest, OpensWithTheStoredSettingsInItsControls) {
  store.values = {{"gravity", "zero"}, {"edge", "bounce"}, {"bounce", "35"}, {"gravstrngth", "500"},
                  {"elements", "77"},  {"adaptive", "1"},  {"kaleido", "0"}, {"speed", "12.5"},
                  {"preset", "3"}};
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_TRUE(Checked(Control::grav_none));
  EXPECT_FALSE(Checked(Control::grav_flock));
  EXPECT_TRUE(Checked(Control::edge_bounce));
  EXPECT_FALSE(Checked(Control::edge_not));
  EXPECT_TRUE(IsWindowEnabled(Item(Control::bounce_strength)));
  EXPECT_EQ(Position(Control::bounce_strength), 35);
  EXPECT_EQ(Position(Control::grav_strength), 100);
  EXPECT_EQ(Position(Control::num_elements), 77);
  // The speed slider stands at twice the stored limit: 12.5 shows as 25.
  EXPECT_EQ(Position(Control::speed), 25);
  EXPECT_TRUE(Checked(Control::adapt));
  EXPECT_FALSE(Checked(Control::kaleido));
  // Preset 3 is the fourth entry of the list, counting (none) as 0.
  EXPECT_EQ(Utf8(TextOf(Item(Control::preset))), "Zone Out");
  EXPECT_TRUE(store.written.empty());
}

// On the registry store, with what an administrator set under
// HKEY_LOCAL_MACHINE (keys of the tests' own): the enforced values show
// disabled, a default shows where the user stored nothing, and Save writes
// the user's key only, without the enforced values.
TEST_F(DialogTest, EnforcedSettingsShowDisabledAndSaveWritesTheRest) {
  const wchar_t user[] = L"Software\\Vantlume-tests\\Settings";
  const wchar_t policy[] = L"Software\\Vantlume-tests\\Policies\\Settings";
  // The user's key and the computer's defaults share one path; only the root tells them apart.
  const wchar_t machine[] = L"Software\\Vantlume-tests\\Settings";
  const auto put = [](HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text) {
    RegSetKeyValueW(root, path, name, REG_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
  };
  const auto clear = [] {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Vantlume-tests");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Vantlume-tests");
  };
  // Clearing first keeps values left by an earlier run that stopped midway from changing what is
  // shown.
  clear();
  put(HKEY_LOCAL_MACHINE, policy, L"gravity", L"zero");
  put(HKEY_LOCAL_MACHINE, policy, L"elements", L"77");
  put(HKEY_LOCAL_MACHINE, machine, L"speed", L"12.5");
  put(HKEY_LOCAL_MACHINE, machine, L"kaleido", L"0");
  put(HKEY_CURRENT_USER, user, L"gravity", L"flock");
  put(HKEY_CURRENT_USER, user, L"kaleido", L"1");
  {
    // The checks below show the order a value is taken in: the policy key wins and disables its
    // controls, then the user's key, then the computer's defaults.
    RegistryStore registry(user, policy, machine);
    storeInUse = &registry;
    ASSERT_NO_FATAL_FAILURE(Open());
    // Gravity is enforced, so every option of its group is disabled, not just the chosen one.
    for (const Control c : {Control::grav_norm, Control::grav_black, Control::grav_flock, Control::grav_fract,
                            Control::grav_none, Control::num_elements}) {
      EXPECT_FALSE(IsWindowEnabled(Item(c))) << PlaceOf(c).Name;
    }
    for (const Control c : {Control::edge_warp, Control::speed, Control::kaleido, Control::adapt, Control::preset,
                            Control::grav_strength, Control::Command1}) {
      EXPECT_TRUE(IsWindowEnabled(Item(c))) << PlaceOf(c).Name;
    }
    EXPECT_TRUE(Checked(Control::grav_none));
    EXPECT_FALSE(Checked(Control::grav_flock));
    EXPECT_EQ(Position(Control::num_elements), 77);
    EXPECT_EQ(Position(Control::speed), 25) << "the computer's default";
    EXPECT_TRUE(Checked(Control::kaleido)) << "the user's over the computer's default";
    // TBM_SETPOS sends no notification, so Save must read the slider itself; 30 on the slider is
    // stored as 15, half of it.
    SendMessageW(Item(Control::speed), TBM_SETPOS, TRUE, 30);
    Click(Control::Command1);
    EXPECT_EQ(dialog->Result(), ConfigDialog::Outcome::Saved);
    // The dialog is destroyed before storeInUse is set back and before registry leaves scope at
    // the brace, so the dialog does not outlive the store it reads.
    dialog.reset();
    storeInUse = &store;
  }
  wchar_t text[64];
  DWORD bytes = sizeof text;
  const auto stored = [&](const wchar_t* name) -> std::wstring {
    // RegGetValueW sets bytes to the size it read, so it is reset to the buffer's size before
    // every call.
    bytes = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, user, name, RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS) {
      return L"(none)";
    }
    return text;
  };
  EXPECT_EQ(stored(L"gravity"), L"flock") << "an enforced value is not the user's";
  EXPECT_EQ(stored(L"elements"), L"(none)");
  EXPECT_EQ(stored(L"speed"), L"15");
  // Nobody stored an edge, yet the option shown is written, so Save writes settings the user never
  // stored, not only the changed ones.
  EXPECT_EQ(stored(L"edge"), L"warp");
  clear();
}

// An enforced value of any type: what the dialog shows disabled is what the
// saver runs. A number (as Group Policy's tools write one) reads as its
// text; a value of another type is no setting and enforces nothing, so the
// user's own stands in both.
TEST_F(DialogTest, WhatTheDialogShowsEnforcedIsWhatTheSaverRuns) {
  const wchar_t user[] = L"Software\\Vantlume-tests\\Settings";
  const wchar_t policy[] = L"Software\\Vantlume-tests\\Policies\\Settings";
  const DWORD dword = 30;
  const ULONGLONG qword = 30;
  const wchar_t text[] = L"30";
  // A multi-string ends in two terminators: sizeof takes five characters, ten bytes, counting the
  // literal's own.
  const wchar_t list[] = L"30\0\0";
  const BYTE bytes[] = {'3', '0'};
  const struct {
    const char* type;
    DWORD kind;
    const void* data;
    DWORD size;
    bool enforced;
    int elements;  // shown and run
  } cases[] = {
      {"REG_SZ", REG_SZ, text, sizeof text, true, 30},
      {"REG_DWORD", REG_DWORD, &dword, sizeof dword, true, 30},
      {"REG_QWORD", REG_QWORD, &qword, sizeof qword, true, 30},
      {"REG_BINARY", REG_BINARY, bytes, sizeof bytes, false, 60},
      {"REG_MULTI_SZ", REG_MULTI_SZ, list, sizeof list, false, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Vantlume-tests");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Vantlume-tests");
    const std::wstring users = L"60";
    RegSetKeyValueW(HKEY_CURRENT_USER, user, L"elements", REG_SZ, users.c_str(), DWORD(sizeof(wchar_t) * 3));
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, policy, L"elements", c.kind, c.data, c.size);
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, policy, L"speed", c.kind, c.data, c.size);
    // Nothing is written under the defaults key here, so an unenforced speed falls to each side's
    // built-in default.
    RegistryStore registry(user, policy, L"Software\\Vantlume-tests\\Defaults");
    storeInUse = &registry;
    ASSERT_NO_FATAL_FAILURE(Open());
    // A type that enforces nothing leaves both sliders enabled and the user's 60 elements in
    // place.
    EXPECT_EQ(IsWindowEnabled(Item(Control::num_elements)) == FALSE, c.enforced);
    EXPECT_EQ(IsWindowEnabled(Item(Control::speed)) == FALSE, c.enforced);
    EXPECT_EQ(Position(Control::num_elements), c.elements);
    // LoadSettings reads the same store as the saver does, so the element count it sets must equal
    // the slider's position.
    SceneState scene;
    scene.Settings = &registry;
    LoadSettings(scene);
    EXPECT_EQ(scene.ElementCount, c.elements);
    // The slider stands at twice the limit; not enforced, the dialog's and
    // the saver's own defaults, as with nothing stored.
    EXPECT_EQ(Position(Control::speed), c.enforced ? 60 : 40);
    EXPECT_EQ(scene.SpeedLimit, c.enforced ? 30 : 50);
    dialog.reset();
    storeInUse = &store;
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Vantlume-tests");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Vantlume-tests");
}

TEST_F(DialogTest, ClicksAndSaveReachTheStore) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Click(Control::grav_norm);
  Click(Control::edge_bounce);
  // Bounciness is enabled only while the edges bounce.
  ASSERT_TRUE(IsWindowEnabled(Item(Control::bounce_strength)));
  SendMessageW(Item(Control::bounce_strength), TBM_SETPOS, TRUE, 35);
  Click(Control::edge_warp);
  // The 35 set while it was enabled is still saved, as bounce=35 below shows.
  EXPECT_FALSE(IsWindowEnabled(Item(Control::bounce_strength)));
  Click(Control::adapt);
  Click(Control::kaleido);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the choice reaches the store only because Save reads
  // the list's selection.
  SendMessageW(Item(Control::preset), CB_SETCURSEL, 4, 0);
  Click(Control::Command1);
  EXPECT_EQ(dialog->Result(), ConfigDialog::Outcome::Saved);
  EXPECT_EQ(dialog->Window(), nullptr);
  // Untouched settings are written too, with the values their controls show: elements=125,
  // gravstrngth=50 and speed=20.
  EXPECT_EQ(Joined(store.values),
            "adaptive=1 bounce=35 edge=warp elements=125 gravity=norm gravstrngth=50 kaleido=0 preset=4 speed=20");
}

// The arrow keys inside a group choose as a click does: the rules hear of
// it (Bounciness follows the edge) and Save writes the word chosen.
TEST_F(DialogTest, ArrowsInsideAGroupChooseAsAClickDoes) {
  store.values = {{"gravity", "flock"}, {"edge", "warp"}};
  ASSERT_NO_FATAL_FAILURE(Open());
  Focus(Control::grav_flock);
  Press(VK_DOWN);
  EXPECT_EQ(Focused(), Control::grav_fract);
  EXPECT_TRUE(Checked(Control::grav_fract));
  Focus(Control::edge_warp);
  const struct {
    UINT key;
    Control chosen;
    bool bounciness;
  } steps[] = {{VK_DOWN, Control::edge_not, false}, {VK_DOWN, Control::edge_bounce, true},
               {VK_UP, Control::edge_not, false}};
  for (const auto& step : steps) {
    Press(step.key);
    EXPECT_EQ(Focused(), step.chosen);
    EXPECT_TRUE(Checked(step.chosen));
    EXPECT_EQ(IsWindowEnabled(Item(Control::bounce_strength)) != FALSE, step.bounciness);
  }
  Click(Control::Command1);
  EXPECT_EQ(dialog->Result(), ConfigDialog::Outcome::Saved);
  // The stored words are not the controls' names: grav_fract saves as strange and edge_not as
  // none.
  EXPECT_EQ(store.values["gravity"], "strange");
  EXPECT_EQ(store.values["edge"], "none");
}

// One way to close the dialog; the function gets the dialog and its Cancel button and uses
// whichever it needs.
struct CloseCase {
  const char* name;
  void (*close)(HWND dialog, HWND cancel);
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseWithoutSave : public DialogTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseWithoutSave, WritesNothing) {
  store.values = {{"gravity", "blackhole"}, {"edge", "bounce"}, {"speed", "20.50"}, {"elements", "9999"}};
  // Taken before opening, so the last check also catches stored text rewritten in another form.
  const Values before = store.values;
  ASSERT_NO_FATAL_FAILURE(Open());
  Click(Control::grav_norm);
  Click(Control::edge_curve);
  Click(Control::adapt);
  SendMessageW(Item(Control::speed), TBM_SETPOS, TRUE, 3);
  HWND window = dialog->Window();
  // Each case closes the dialog its own way after the changes above; Pump then delivers what the
  // close posted.
  GetParam().close(window, Item(Control::Command2));
  Pump();
  EXPECT_EQ(dialog->Result(), ConfigDialog::Outcome::Cancelled);
  EXPECT_TRUE(dialog->Rules().Closed());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(store.written.empty());
  EXPECT_EQ(store.values, before);
}

// The last argument makes each case's name the suffix of its test's name.
INSTANTIATE_TEST_SUITE_P(
    Ways, CloseWithoutSave,
    ::testing::Values(
        CloseCase{"Cancel", [](HWND, HWND cancel) { SendMessageW(cancel, BM_CLICK, 0, 0); }},
        // What the dialog manager makes of the Escape key.
        CloseCase{"Escape", [](HWND d, HWND) { SendMessageW(d, WM_COMMAND, IDCANCEL, 0); }},
        CloseCase{"WindowClose", [](HWND d, HWND) { SendMessageW(d, WM_CLOSE, 0, 0); }},
        CloseCase{"Destroyed", [](HWND d, HWND) { DestroyWindow(d); }}),
    [](const auto& info) { return std::string(info.param.name); });

// From the chosen gravity option round again, the disabled Bounciness
// slider left out while the edges are not bouncy.
TEST_F(DialogTest, TabWalksTheControlsInTheOrderOfTheirPlaces) {
  for (const char* edge : {"bounce", "warp"}) {
    SCOPED_TRACE(edge);
    store.values = {{"gravity", "flock"}, {"edge", edge}};
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Focused(), Control::grav_flock);
    const Control chosenEdge = std::string(edge) == "bounce" ? Control::edge_bounce : Control::edge_warp;
    // Tab stops only on the chosen option of each group, so the expected walk names the chosen
    // edge and not its neighbours.
    std::vector<std::string_view> expected = {"grav_strength", "speed", "num_elements", "adapt", "kaleido",
                                              PlaceOf(chosenEdge).Name};
    // Bounciness is a stop only while enabled, that is with bouncing edges.
    if (chosenEdge == Control::edge_bounce) expected.push_back("bounce_strength");
    // The walk ends back on grav_flock, so the order wraps round the dialog.
    for (std::string_view name : {"preset", "Command1", "Command2", "credits", "Picture2", "Command3", "grav_flock"}) {
      expected.push_back(name);
    }
    std::vector<std::string_view> walked;
    // Tab is pressed exactly as many times as stops are expected, so a walk that is short or goes
    // astray shows as a mismatch instead of looping.
    for (std::size_t i = 0; i < expected.size(); ++i) {
      Press(VK_TAB);
      walked.push_back(Focused() == Control::None ? "(none)" : PlaceOf(Focused()).Name);
    }
    EXPECT_EQ(walked, expected);
  }
}

// Save is the default button, drawn as such, until the focus is on another
// button, which Enter then presses instead.
TEST_F(DialogTest, TheDefaultButtonIsSaveUnlessTheFocusIsOnAnotherButton) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const auto isDefault = [this](Control button) {
    return (GetWindowLongW(Item(button), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  };
  // DM_GETDEFID answers with the button's id in the low word and DC_HASDEFID in the high word.
  EXPECT_EQ(SendMessageW(dialog->Window(), DM_GETDEFID, 0, 0), MAKELONG(ControlId(Control::Command1), DC_HASDEFID));
  EXPECT_TRUE(isDefault(Control::Command1));
  Focus(Control::Command3);
  EXPECT_TRUE(isDefault(Control::Command3));
  EXPECT_FALSE(isDefault(Control::Command1));
  Focus(Control::Picture2);
  // Focus on a control that is not a button gives the default look back to Save.
  EXPECT_TRUE(isDefault(Control::Command1));
  EXPECT_FALSE(isDefault(Control::Command3));
}

struct KeyCase {
  const char* name;
  Control focus;
  UINT key;
  ConfigDialog::Outcome outcome;
  bool scrolls;        // the credits strip
  const char* opened;  // the start of what went to the shell, or ""
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class Keys : public DialogTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, DoWhatTheFocusedControlOrTheDefaultButtonDoes) {
  const KeyCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open());
  Focus(c.focus);
  ASSERT_EQ(Focused(), c.focus);
  Press(c.key);
  EXPECT_EQ(dialog->Result(), c.outcome);
  // A Save writes each of the nine settings once; any other outcome writes nothing.
  EXPECT_EQ(store.written.size(), c.outcome == ConfigDialog::Outcome::Saved ? 9u : 0u);
  EXPECT_EQ(clock->IsRunning(), c.scrolls);
  // Only the start of the first target is compared, cut to the length of the expected prefix; an
  // empty prefix compares two empty strings.
  const std::string opening = opened.empty() ? "" : Utf8(opened[0]).substr(0, std::strlen(c.opened));
  EXPECT_EQ(opening, c.opened);
}

using Outcome = ConfigDialog::Outcome;
// Enter on a control that is no button presses Save, the default; on Cancel or Support it presses
// that button, and Support leaves the dialog open after handing a mailto: target to the shell.
// Enter or Space on the strip starts its clock, and on the banner opens a target starting with
// http, both leaving the dialog open.
INSTANTIATE_TEST_SUITE_P(
    OnTheDialog, Keys,
    ::testing::Values(KeyCase{"EnterOnASlider", Control::grav_strength, VK_RETURN, Outcome::Saved, false, ""},
                      KeyCase{"EnterOnAnOption", Control::grav_fract, VK_RETURN, Outcome::Saved, false, ""},
                      KeyCase{"EnterOnACheckBox", Control::kaleido, VK_RETURN, Outcome::Saved, false, ""},
                      KeyCase{"EnterOnTheList", Control::preset, VK_RETURN, Outcome::Saved, false, ""},
                      KeyCase{"EnterOnSave", Control::Command1, VK_RETURN, Outcome::Saved, false, ""},
                      KeyCase{"EnterOnCancel", Control::Command2, VK_RETURN, Outcome::Cancelled, false, ""},
                      KeyCase{"EnterOnSupport", Control::Command3, VK_RETURN, Outcome::Open, false, "mailto:"},
                      KeyCase{"EnterOnTheStrip", Control::credits, VK_RETURN, Outcome::Open, true, ""},
                      KeyCase{"SpaceOnTheStrip", Control::credits, VK_SPACE, Outcome::Open, true, ""},
                      KeyCase{"EnterOnTheBanner", Control::Picture2, VK_RETURN, Outcome::Open, false, "http"},
                      KeyCase{"SpaceOnTheBanner", Control::Picture2, VK_SPACE, Outcome::Open, false, "http"},
                      KeyCase{"SpaceOnCancel", Control::Command2, VK_SPACE, Outcome::Cancelled, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// What was chosen stays for another Save; the person is told once a press,
// over the dialog, what could not be written.
TEST_F(DialogTest, SaveThatCannotBeWrittenKeepsTheDialogOpenAndSaysWhereAndWhatToDo) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Click(Control::edge_bounce);
  store.unwritable = true;
  Click(Control::Command1);
  // A failed Save leaves the outcome Open and the window standing.
  EXPECT_EQ(dialog->Result(), ConfigDialog::Outcome::Open);
  ASSERT_TRUE(IsWindow(dialog->Window()));
  EXPECT_TRUE(Checked(Control::edge_bounce));
  // One message a press, owned by the dialog so it shows over it.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].owner, dialog->Window());
  const std::string text = Utf8(told[0].text);
  // The message names the key that could not be written and tells the person to press Save again.
  EXPECT_NE(text.find("HKEY_CURRENT_USER\\Software\\Vantlume-tests"), std::string::npos) << text;
  EXPECT_NE(text.find("press Save again"), std::string::npos) << text;

  store.unwritable = false;
  Click(Control::Command1);
  EXPECT_EQ(dialog->Result(), ConfigDialog::Outcome::Saved);
  EXPECT_EQ(told.size(), 1u);
  // The bounce chosen before the failure is what the second Save writes.
  EXPECT_EQ(store.values["edge"], "bounce");
}

}  // namespace
}  // namespace vantlume
