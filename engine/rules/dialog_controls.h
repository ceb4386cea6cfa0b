#pragma once
// The configuration dialog's controls as designed: their names, kinds,
// places in twips, captions, tooltips and slider steps, in the order the
// window is built. Each front-end makes its own controls from this table.

#include <array>
#include <string_view>

#include "base/twips.h"

namespace vantlume {

enum class Control : int {
  Frame3, grav_norm, grav_black, grav_flock, grav_fract, grav_none, Label3, grav_strength,
  Frame1, Label5, speed, Label2, num_elements, kaleido, adapt,
  Frame2, edge_curve, edge_warp, edge_not, edge_bounce, Label4, bounce_strength,
  Frame4, Label1, preset, Command1, Command2, Picture1, credits, Picture2, Command3,
  None,  // no control: the window itself, as a container
};

enum class ControlKind { Frame, Option, Label, Slider, CheckBox, List, Button, Viewport, Strip, Banner };

// Least and greatest position, the arrow keys' and page keys' steps, and a
// tick every so many.
struct SliderSteps {
  int Least = 0, Greatest = 0, Small = 0, Large = 0, TickEvery = 0;
};

struct ControlPlace {
  Control Id;
  std::string_view Name;  // the designer's name, as tests and tools find it
  ControlKind Kind;
  Control Container;  // None: the window
  TwipRect At;        // in the container
  std::string_view Caption;
  std::string_view Tooltip;  // empty: none
  SliderSteps Steps;         // sliders only
};

// The window's client area, and the pictures' sizes in pixels.
inline constexpr TwipRect kDialogClient{0, 0, 4935, 5355};

inline constexpr std::array<std::string_view, 5> kPresetEntries = {
    "(none)", "Fireworks", "Follow the leader", "Zone Out", "Waterfall"};

inline constexpr SliderSteps kPercentSteps{1, 100, 1, 5, 5};

inline constexpr std::array<ControlPlace, 31> kDialogControls = {{
    {Control::Frame3, "Frame3", ControlKind::Frame, Control::None, {120, 120, 2295, 2175}, "Gravity Type", "", {}},
    {Control::grav_norm, "grav_norm", ControlKind::Option, Control::Frame3, {120, 240, 1935, 195}, "Normal",
     "\"Normal\" -- Everything falls down.", {}},
    {Control::grav_black, "grav_black", ControlKind::Option, Control::Frame3, {120, 480, 2055, 195}, "Black Hole",
     "Everything 'falls' toward the center of the screen.", {}},
    {Control::grav_flock, "grav_flock", ControlKind::Option, Control::Frame3, {120, 720, 1575, 195}, "Flock",
     "Everything falls toward the center of the 'flock'.", {}},
    {Control::grav_fract, "grav_fract", ControlKind::Option, Control::Frame3, {120, 960, 1695, 255},
     "Strange Attraction", "Each element is drawn toward the elements closest to it.", {}},
    {Control::grav_none, "grav_none", ControlKind::Option, Control::Frame3, {120, 1200, 1695, 255}, "Weightless",
     "No gravitational affect is used.", {}},
    {Control::Label3, "Label3", ControlKind::Label, Control::Frame3, {120, 1560, 1575, 255}, "Gravity strength", "",
     {}},
    {Control::grav_strength, "grav_strength", ControlKind::Slider, Control::Frame3, {120, 1800, 1935, 255}, "",
     "Strength of the gravity / attraction.", kPercentSteps},
    {Control::Frame1, "Frame1", ControlKind::Frame, Control::None, {2520, 120, 2295, 2175}, "Complexity", "", {}},
    {Control::Label5, "Label5", ControlKind::Label, Control::Frame1, {120, 300, 1215, 255}, "Speed limit", "", {}},
    {Control::speed, "speed", ControlKind::Slider, Control::Frame1, {120, 540, 2055, 255}, "", "", kPercentSteps},
    {Control::Label2, "Label2", ControlKind::Label, Control::Frame1, {120, 960, 1575, 255}, "Number of sprites", "",
     {}},
    {Control::num_elements, "num_elements", ControlKind::Slider, Control::Frame1, {120, 1200, 2055, 255}, "",
     "Slide to select the number of images to be displayed.  Larger settings will result in a slow "
     "display on many computers.",
     {4, 200, 1, 15, 10}},
    {Control::kaleido, "kaleido", ControlKind::CheckBox, Control::Frame1, {120, 1800, 1815, 255}, "Kaleidoscope",
     "Check to enable a kaleidoscope display.", {}},
    // A child of the window that lies over the Complexity frame.
    {Control::adapt, "adapt", ControlKind::CheckBox, Control::None, {2640, 1680, 1575, 255}, "Adaptive Settings",
     "Check this, and the screensaver will find the best number of sprites to display with the "
     "current settings to prevent a slow or 'choppy' display.",
     {}},
    {Control::Frame2, "Frame2", ControlKind::Frame, Control::None, {120, 2280, 2295, 1935}, "Screen Edges", "", {}},
    {Control::edge_curve, "edge_curve", ControlKind::Option, Control::Frame2, {120, 240, 2055, 255}, "Curved space",
     "Objects passing beyond the edge of the screen will appear at the opposite edge.", {}},
    {Control::edge_warp, "edge_warp", ControlKind::Option, Control::Frame2, {120, 480, 2055, 255}, "Flypaper",
     "Objects reaching the edge of the screen will stop moving, but will still react to any gravity.", {}},
    {Control::edge_not, "edge_not", ControlKind::Option, Control::Frame2, {120, 720, 1335, 255}, "No effect",
     "Items passing the screen edge will continue on as though nothing happened.", {}},
    {Control::edge_bounce, "edge_bounce", ControlKind::Option, Control::Frame2, {120, 960, 1935, 255},
     "Bouncy bouncy", "Objects hitting the screen edge will bounce off, as though hitting a wall.", {}},
    {Control::Label4, "Label4", ControlKind::Label, Control::Frame2, {240, 1320, 1695, 255}, "Bounciness", "", {}},
    {Control::bounce_strength, "bounce_strength", ControlKind::Slider, Control::Frame2, {120, 1560, 2055, 255}, "",
     "If the screen edges are 'bouncy', use this slider to decide how bouncy they are.", kPercentSteps},
    {Control::Frame4, "Frame4", ControlKind::Frame, Control::None, {2520, 2280, 2295, 1935}, "", "", {}},
    {Control::Label1, "Label1", ControlKind::Label, Control::Frame4, {120, 240, 855, 255}, "Presets", "", {}},
    {Control::preset, "preset", ControlKind::List, Control::Frame4, {120, 480, 2055, 315}, "", "", {}},
    {Control::Command1, "Command1", ControlKind::Button, Control::Frame4, {120, 960, 855, 375}, "Save",
     "Save these settings.", {}},
    {Control::Command2, "Command2", ControlKind::Button, Control::Frame4, {120, 1440, 855, 375}, "Cancel",
     "Close this window without making any changes.", {}},
    {Control::Picture1, "Picture1", ControlKind::Viewport, Control::Frame4, {1080, 960, 1095, 855}, "", "", {}},
    {Control::credits, "credits", ControlKind::Strip, Control::Picture1, {0, 0, 1095, 13080}, "",
     "Click for credits and instructions", {}},
    {Control::Picture2, "Picture2", ControlKind::Banner, Control::None, {120, 4320, 4695, 495}, "", "Click Me!!",
     {}},
    {Control::Command3, "Command3", ControlKind::Button, Control::None, {120, 4920, 4695, 255}, "Technical support",
     "Need help?  Click here!", {}},
}};

// For the keyboard and screen readers. A slider and the list have no caption
// of their own: the label above each names it. The two pictures have neither,
// so each gets a name of its own.
struct ControlLabel {
  Control Label;
  Control Labelled;
};
inline constexpr std::array<ControlLabel, 5> kControlLabels = {{
    {Control::Label3, Control::grav_strength},
    {Control::Label5, Control::speed},
    {Control::Label2, Control::num_elements},
    {Control::Label4, Control::bounce_strength},
    {Control::Label1, Control::preset},
}};
struct ControlName {
  Control Id;
  std::string_view Name;
};
inline constexpr std::array<ControlName, 2> kPictureNames = {{
    {Control::credits, "Credits and instructions"},
    {Control::Picture2, "Vantlume web page"},
}};

// The order Tab takes, that of the places: the groups row by row, the left
// one first, each top to bottom (Adaptive Settings lies above Kaleidoscope),
// then the banner and the support button under them. Among option buttons
// the keyboard stops at the chosen one and the arrow keys move between them.
inline constexpr std::array<Control, 21> kTabOrder = {{
    Control::grav_norm, Control::grav_black, Control::grav_flock, Control::grav_fract, Control::grav_none,
    Control::grav_strength, Control::speed, Control::num_elements, Control::adapt, Control::kaleido,
    Control::edge_curve, Control::edge_warp, Control::edge_not, Control::edge_bounce, Control::bounce_strength,
    Control::preset, Control::Command1, Control::Command2, Control::credits, Control::Picture2, Control::Command3,
}};
// Enter, where the focus is on no other button, presses Save.
inline constexpr Control kDefaultButton = Control::Command1;

// The control's row of the table.
constexpr const ControlPlace& PlaceOf(Control id) { return kDialogControls[static_cast<int>(id)]; }

// Its place in the window's client area, in twips.
constexpr TwipRect PlaceInWindow(Control id) {
  TwipRect r = PlaceOf(id).At;
  for (Control c = PlaceOf(id).Container; c != Control::None; c = PlaceOf(c).Container) {
    r.left += PlaceOf(c).At.left;
    r.top += PlaceOf(c).At.top;
  }
  return r;
}

}  // namespace vantlume
