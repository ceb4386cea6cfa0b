// The dialog's controls as designed: every front-end builds from this table.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rules/dialog_controls.h"

namespace vantlume {
namespace {

struct ControlCase {
  Control id;
  int left, top, width, height;  // twips, in the container
  const char* caption;
  const char* tooltip;
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << PlaceOf(c.id).Name; }

class Table : public ::testing::TestWithParam<ControlCase> {};

TEST_P(Table, ControlHasItsPlaceCaptionAndTooltip) {
  const ControlCase& c = GetParam();
  const ControlPlace& p = PlaceOf(c.id);
  EXPECT_EQ(p.Id, c.id);
  EXPECT_EQ(std::vector<int>({p.At.left, p.At.top, p.At.width, p.At.height}),
            std::vector<int>({c.left, c.top, c.width, c.height}));
  EXPECT_EQ(p.Caption, c.caption);
  EXPECT_EQ(p.Tooltip, c.tooltip);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, Table,
    ::testing::Values(
        ControlCase{Control::Frame3, 120, 120, 2295, 2175, "Gravity Type", ""},
        ControlCase{Control::grav_norm, 120, 240, 1935, 195, "Normal", "\"Normal\" -- Everything falls down."},
        ControlCase{Control::grav_black, 120, 480, 2055, 195, "Black Hole",
                    "Everything 'falls' toward the center of the screen."},
        ControlCase{Control::grav_flock, 120, 720, 1575, 195, "Flock",
                    "Everything falls toward the center of the 'flock'."},
        ControlCase{Control::grav_fract, 120, 960, 1695, 255, "Strange Attraction",
                    "Each element is drawn toward the elements closest to it."},
        ControlCase{Control::grav_none, 120, 1200, 1695, 255, "Weightless", "No gravitational affect is used."},
        ControlCase{Control::Label3, 120, 1560, 1575, 255, "Gravity strength", ""},
        ControlCase{Control::grav_strength, 120, 1800, 1935, 255, "", "Strength of the gravity / attraction."},
        ControlCase{Control::Frame1, 2520, 120, 2295, 2175, "Complexity", ""},
        ControlCase{Control::Label5, 120, 300, 1215, 255, "Speed limit", ""},
        ControlCase{Control::speed, 120, 540, 2055, 255, "", ""},
        ControlCase{Control::Label2, 120, 960, 1575, 255, "Number of sprites", ""},
        ControlCase{Control::num_elements, 120, 1200, 2055, 255, "",
                    "Slide to select the number of images to be displayed.  Larger settings will result in a "
                    "slow display on many computers."},
        ControlCase{Control::adapt, 2640, 1680, 1575, 255, "Adaptive Settings",
                    "Check this, and the screensaver will find the best number of sprites to display with the "
                    "current settings to prevent a slow or 'choppy' display."},
        ControlCase{Control::kaleido, 120, 1800, 1815, 255, "Kaleidoscope", "Check to enable a kaleidoscope display."},
        ControlCase{Control::Frame2, 120, 2280, 2295, 1935, "Screen Edges", ""},
        ControlCase{Control::edge_curve, 120, 240, 2055, 255, "Curved space",
                    "Objects passing beyond the edge of the screen will appear at the opposite edge."},
        ControlCase{Control::edge_warp, 120, 480, 2055, 255, "Flypaper",
                    "Objects reaching the edge of the screen will stop moving, but will still react to any "
                    "gravity."},
        ControlCase{Control::edge_not, 120, 720, 1335, 255, "No effect",
                    "Items passing the screen edge will continue on as though nothing happened."},
        ControlCase{Control::edge_bounce, 120, 960, 1935, 255, "Bouncy bouncy",
                    "Objects hitting the screen edge will bounce off, as though hitting a wall."},
        ControlCase{Control::Label4, 240, 1320, 1695, 255, "Bounciness", ""},
        ControlCase{Control::bounce_strength, 120, 1560, 2055, 255, "",
                    "If the screen edges are 'bouncy', use this slider to decide how bouncy they are."},
        ControlCase{Control::Frame4, 2520, 2280, 2295, 1935, "", ""},
        ControlCase{Control::Label1, 120, 240, 855, 255, "Presets", ""},
        ControlCase{Control::preset, 120, 480, 2055, 315, "", ""},
        ControlCase{Control::Command1, 120, 960, 855, 375, "Save", "Save these settings."},
        ControlCase{Control::Command2, 120, 1440, 855, 375, "Cancel",
                    "Close this window without making any changes."},
        ControlCase{Control::Picture1, 1080, 960, 1095, 855, "", ""},
        ControlCase{Control::credits, 0, 0, 1095, 13080, "", "Click for credits and instructions"},
        ControlCase{Control::Picture2, 120, 4320, 4695, 495, "", "Click Me!!"},
        ControlCase{Control::Command3, 120, 4920, 4695, 255, "Technical support", "Need help?  Click here!"}),
    [](const auto& info) { return std::string(PlaceOf(info.param.id).Name); });

TEST(DialogControls, EveryContainerComesFirstAndHoldsItsControls) {
  std::set<std::string_view> names;
  for (const ControlPlace& p : kDialogControls) {
    SCOPED_TRACE(std::string(p.Name));
    EXPECT_TRUE(names.insert(p.Name).second) << "a second control of that name";
    if (p.Container == Control::None) continue;
    const ControlPlace& box = PlaceOf(p.Container);
    EXPECT_LT(static_cast<int>(box.Id), static_cast<int>(p.Id));
    EXPECT_TRUE(box.Kind == ControlKind::Frame || box.Kind == ControlKind::Viewport);
    // Inside its box, but for the strip that runs on below its viewport.
    EXPECT_LE(p.At.left + p.At.width, box.At.width);
    if (p.Kind != ControlKind::Strip) {
      EXPECT_LE(p.At.top + p.At.height, box.At.height);
    }
  }
  const TwipRect credits = PlaceInWindow(Control::credits);
  EXPECT_EQ(std::make_pair(credits.left, credits.top), std::make_pair(2520 + 1080, 2280 + 960));
}

TEST(DialogControls, SlidersStepAsDesigned) {
  struct Case {
    Control id;
    SliderSteps steps;
  };
  for (const Case& c : {Case{Control::grav_strength, {1, 100, 1, 5, 5}}, Case{Control::bounce_strength, {1, 100, 1, 5, 5}},
                        Case{Control::speed, {1, 100, 1, 5, 5}}, Case{Control::num_elements, {4, 200, 1, 15, 10}}}) {
    const SliderSteps& s = PlaceOf(c.id).Steps;
    EXPECT_EQ(std::vector<int>({s.Least, s.Greatest, s.Small, s.Large, s.TickEvery}),
              std::vector<int>({c.steps.Least, c.steps.Greatest, c.steps.Small, c.steps.Large, c.steps.TickEvery}))
        << PlaceOf(c.id).Name;
  }
}

bool Reachable(ControlKind kind) {
  switch (kind) {
    case ControlKind::Option:
    case ControlKind::Slider:
    case ControlKind::CheckBox:
    case ControlKind::List:
    case ControlKind::Button:
    case ControlKind::Strip:
    case ControlKind::Banner:
      return true;
    default:
      return false;
  }
}

// The group a control belongs to on the screen: its frame, or for a child of
// the window the frame it lies over (Adaptive Settings over Complexity), or
// itself.
TwipRect GroupOf(Control id) {
  Control top = id;
  while (PlaceOf(top).Container != Control::None) top = PlaceOf(top).Container;
  if (PlaceOf(top).Kind == ControlKind::Frame) return PlaceOf(top).At;
  const TwipRect at = PlaceInWindow(id);
  for (const ControlPlace& p : kDialogControls) {
    const TwipRect& f = p.At;
    if (p.Kind == ControlKind::Frame && p.Container == Control::None && at.left >= f.left &&
        at.left < f.left + f.width && at.top >= f.top && at.top < f.top + f.height) {
      return f;
    }
  }
  return at;
}

TEST(DialogKeyboard, TabTakesEveryControlOnceInTheOrderOfThePlaces) {
  std::multiset<Control> taken(kTabOrder.begin(), kTabOrder.end());
  for (const ControlPlace& p : kDialogControls) {
    EXPECT_EQ(taken.count(p.Id), Reachable(p.Kind) ? 1u : 0u) << p.Name;
  }
  // Group by group, row by row and the left first; in a group top to bottom.
  std::vector<std::pair<int, int>> groups;
  for (std::size_t i = 0; i < kTabOrder.size(); ++i) {
    const TwipRect group = GroupOf(kTabOrder[i]);
    const std::pair<int, int> corner{group.top, group.left};
    const std::string name(PlaceOf(kTabOrder[i]).Name);
    if (groups.empty() || groups.back() != corner) {
      if (!groups.empty()) {
        EXPECT_LT(groups.back(), corner) << "a group out of place at " << name;
      }
      groups.push_back(corner);
      continue;
    }
    // Down the column, or on to a column further right (Save and Cancel,
    // then the credits beside them).
    const TwipRect here = PlaceInWindow(kTabOrder[i]), before = PlaceInWindow(kTabOrder[i - 1]);
    EXPECT_TRUE(here.top > before.top || here.left >= before.left + before.width)
        << name << " lies above or left of " << PlaceOf(kTabOrder[i - 1]).Name;
  }
  EXPECT_EQ(PlaceOf(kDefaultButton).Kind, ControlKind::Button);
  EXPECT_EQ(PlaceOf(kDefaultButton).Caption, "Save");
}

TEST(DialogKeyboard, EveryControlWithoutACaptionHasALabelAboveItOrAName) {
  std::set<Control> named;
  for (const ControlLabel& l : kControlLabels) {
    const ControlPlace &label = PlaceOf(l.Label), &labelled = PlaceOf(l.Labelled);
    EXPECT_EQ(label.Kind, ControlKind::Label) << label.Name;
    EXPECT_EQ(label.Container, labelled.Container) << label.Name;
    EXPECT_LT(label.At.top, labelled.At.top) << label.Name << " lies under " << labelled.Name;
    EXPECT_TRUE(named.insert(l.Labelled).second) << labelled.Name;
  }
  for (const ControlName& n : kPictureNames) {
    EXPECT_FALSE(n.Name.empty());
    EXPECT_TRUE(named.insert(n.Id).second) << PlaceOf(n.Id).Name;
  }
  for (const ControlPlace& p : kDialogControls) {
    if (Reachable(p.Kind) && p.Caption.empty()) {
      EXPECT_EQ(named.count(p.Id), 1u) << p.Name << " has no name for a screen reader";
    }
  }
}

}  // namespace
}  // namespace vantlume
