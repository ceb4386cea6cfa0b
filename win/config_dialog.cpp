#include "win/config_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "base/rounding.h"
#include "settings/readers.h"
#include "base/twips.h"

namespace vantlume {

namespace {
const wchar_t kDialogClass[] = L"VantlumeConfiguration";
const wchar_t kPictureClass[] = L"VantlumePictureBox";

// The window's client area, and the places the credits scroll reads, in twips.
constexpr TwipRect kClient{0, 0, 4935, 5355};
constexpr TwipRect kFrame3{120, 120, 2295, 2175};
constexpr TwipRect kFrame1{2520, 120, 2295, 2175};
constexpr TwipRect kFrame2{120, 2280, 2295, 1935};
constexpr TwipRect kFrame4{2520, 2280, 2295, 1935};
constexpr TwipRect kWindow{0, 0, 0, 0};
constexpr TwipRect kViewport{1080, 960, 1095, 855};
constexpr TwipRect kStrip{0, 0, 1095, 13080};
constexpr double kScrollStep = 5;

// The options' values, in the order the opening matches them.
constexpr std::pair<const char*, int> kGravities[] = {
    {"blackhole", control::grav_black}, {"flock", control::grav_flock},
    {"strange", control::grav_fract},   {"zero", control::grav_none},
    {"norm", control::grav_norm}};
constexpr std::pair<const char*, int> kEdges[] = {
    {"none", control::edge_not}, {"warp", control::edge_warp},
    {"curve", control::edge_curve}, {"bounce", control::edge_bounce}};

// A stored number as a control's whole-number value: the reading rule of
// every reader, then held inside the control's range so the dialog never
// opens with a control out of range.
int ReadWhole(SettingsPort& store, std::string_view key, int fallback, int least, int greatest) {
  return ToWholeInRange(ReadSettingNumber(store, key, fallback), least, greatest);
}

// "speed" holds halves: 41 is written "20.5", 40 is written "20".
std::string SpeedText(int position) {
  std::string text = std::to_string(position / 2);
  if (position % 2 != 0) text += ".5";
  return text;
}

// Functions newer than the oldest Windows the saver runs on, looked up so
// the program still starts there.
template <class F>
F UserFunction(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

double DpiOf(HWND window) {
  if (auto forWindow = UserFunction<UINT(WINAPI*)(HWND)>("GetDpiForWindow")) {
    if (const UINT dpi = forWindow(window)) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

void RegisterClasses(HINSTANCE instance, WNDPROC dialogProc, WNDPROC pictureProc) {
  WNDCLASSEXW dialog{};
  dialog.cbSize = sizeof(dialog);
  dialog.lpfnWndProc = dialogProc;
  dialog.hInstance = instance;
  dialog.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
  dialog.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  dialog.lpszClassName = kDialogClass;
  RegisterClassExW(&dialog);  // fails harmlessly when the class is there already
  WNDCLASSEXW picture = dialog;
  picture.lpfnWndProc = pictureProc;
  picture.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649) /* IDC_HAND */);
  picture.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  picture.lpszClassName = kPictureClass;
  RegisterClassExW(&picture);
}

// A picture that cannot be had leaves its box black, said once on stderr.
std::optional<Picture> PictureOrNone(int resource, const wchar_t* fileName) {
  try {
    return LoadPicture(resource, fileName);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantlume: %s; the settings dialog shows none\n", e.what());
    return std::nullopt;
  }
}

std::wstring WindowText(HWND window) {
  std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
  return text;
}
}  // namespace

// A borderless picture that reports clicks: the credits strip and the
// banner; without a picture, the black viewport behind the strip.
struct frmConfig::PictureView {
  const Picture* picture = nullptr;
  double scale = 1;
  bool clickable = false;
  bool pressed = false;
};

DialogServices DefaultDialogServices() {
  return {std::make_unique<RefreshCreditsClock>(), ShellOpener(), [] {
            return WriteInstructionsPage(GetModuleHandleW(nullptr), InstructionsFolder());
          }};
}

frmConfig::frmConfig(SettingsPort& store, DialogServices services)
    : store_(store),
      Timer1(std::move(services.creditsClock)),
      open_(std::move(services.open)),
      instructionsPage_(std::move(services.instructionsPage)),
      creditsPicture_(PictureOrNone(kCreditsPicture, L"credits.png")),
      bannerPicture_(PictureOrNone(kBannerPicture, L"banner.png")),
      viewportView_(std::make_unique<PictureView>()),
      stripView_(std::make_unique<PictureView>()),
      bannerView_(std::make_unique<PictureView>()) {
  Timer1->OnTick([this] { OnCreditsTick(); });
}

frmConfig::~frmConfig() {
  if (window_ != nullptr) Close(Outcome::Cancelled);
  if (font_ != nullptr) DeleteObject(font_);
}

bool frmConfig::Create(HWND owner) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterClasses(instance, &frmConfig::DialogProc, &frmConfig::PictureProc);
  INITCOMMONCONTROLSEX common{sizeof(common), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&common);

  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT work = monitor.rcWork;
  // A title bar without a system menu: no icon box, no close, minimise or
  // maximise button; a fixed frame.
  const DWORD style = WS_POPUP | WS_CAPTION;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  window_ = CreateWindowExW(exStyle, kDialogClass, L"Configuration", style, work.left, work.top, 1,
                            1, owner, nullptr, instance, this);
  if (window_ == nullptr) {
    std::fprintf(stderr, "vantlume: cannot make the configuration window (error %lu)\n",
                 GetLastError());
    return false;
  }
  owner_ = owner;
  dpi_ = DpiOf(window_);

  // The twips give the client area; the frame comes around it.
  const PixelRect client = TwipsToPixels(kClient, dpi_, dpi_);
  RECT outer{0, 0, client.width, client.height};
  using Adjust = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  if (auto adjust = UserFunction<Adjust>("AdjustWindowRectExForDpi")) {
    adjust(&outer, style, FALSE, exStyle, UINT(dpi_));
  } else {
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  }
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);

  BuildControls();
  FitCaptions();
  // The program's icon, in both sizes, for the task bar and Alt+Tab.
  for (const auto& [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
    const int size = GetSystemMetrics(metric);
    HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON, size, size, LR_SHARED);
    SendMessageW(window_, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
  }
  Open();
  if (owner_ != nullptr) EnableWindow(owner_, FALSE);
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  // The keyboard starts at the chosen gravity option, as a dialog's first
  // group does.
  HWND first = Item(control::grav_norm);
  for (int id = control::grav_norm; id <= control::grav_none; ++id) {
    if (IsDlgButtonChecked(window_, id) == BST_CHECKED) first = Item(id);
  }
  SetFocus(first);
  return true;
}

void frmConfig::BuildControls() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  tooltips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance, nullptr);
  // The long tips wrap at about a third of the dialog's width again.
  SendMessageW(tooltips_, TTM_SETMAXTIPWIDTH, 0, TwipsToPixels(6000, dpi_));

  const auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int id,
                        const TwipRect& container, const TwipRect& at, const wchar_t* tip,
                        HWND parent = nullptr, DWORD exStyle = 0) {
    const PixelRect box = TwipsToPixels(container, dpi_, dpi_);
    const PixelRect r = TwipsToPixels(at, dpi_, dpi_);
    HWND made = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style,
                                box.left + r.left, box.top + r.top, r.width, r.height,
                                parent != nullptr ? parent : window_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (tip != nullptr) {
      TOOLINFOW tool{};
      tool.cbSize = sizeof(tool);
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.hwnd = window_;
      tool.uId = reinterpret_cast<UINT_PTR>(made);
      tool.lpszText = const_cast<wchar_t*>(tip);
      SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
      // A disabled control gets no mouse: the window under it does. The
      // same tip on its area of the window shows it then too (Bounciness
      // explains itself most while it cannot be moved).
      if (parent == nullptr) {
        tool.uFlags = TTF_SUBCLASS;
        tool.uId = static_cast<UINT_PTR>(id);
        tool.rect = {box.left + r.left, box.top + r.top, box.left + r.left + r.width,
                     box.top + r.top + r.height};
        SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
      }
    }
    return made;
  };
  // The first option of a frame starts its group; arrows move within it.
  const auto option = [&](int id, const TwipRect& frame, const TwipRect& at, const wchar_t* caption,
                          const wchar_t* tip, bool first) {
    make(WC_BUTTONW, caption, BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0), id, frame,
         at, tip);
  };
  const auto frame = [&](int id, const TwipRect& at, const wchar_t* caption) {
    HWND box = make(WC_BUTTONW, caption, BS_GROUPBOX | WS_GROUP | WS_CLIPSIBLINGS, id, kWindow, at,
                    nullptr);
    // Under the controls that lie in it, so it never paints over them.
    SetWindowPos(box, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  };
  const auto label = [&](int id, const TwipRect& frame, const TwipRect& at, const wchar_t* caption) {
    make(WC_STATICW, caption, SS_LEFT | SS_NOPREFIX | WS_GROUP, id, frame, at, nullptr);
  };
  const auto slider = [&](int id, const TwipRect& frame, const TwipRect& at, const wchar_t* tip,
                          int least, int greatest, int smallStep, int largeStep, int tickEvery) {
    HWND s = make(TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS | WS_GROUP | WS_TABSTOP,
                  id, frame, at, tip);
    SendMessageW(s, TBM_SETRANGEMIN, FALSE, least);
    SendMessageW(s, TBM_SETRANGEMAX, FALSE, greatest);
    SendMessageW(s, TBM_SETLINESIZE, 0, smallStep);
    SendMessageW(s, TBM_SETPAGESIZE, 0, largeStep);
    SendMessageW(s, TBM_SETTICFREQ, tickEvery, 0);
    SendMessageW(s, TBM_SETPOS, TRUE, least);
  };
  const auto check = [&](int id, const TwipRect& frame, const TwipRect& at, const wchar_t* caption,
                         const wchar_t* tip) {
    make(WC_BUTTONW, caption, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, id, frame, at, tip);
  };
  const auto button = [&](int id, const TwipRect& frame, const TwipRect& at, const wchar_t* caption,
                          const wchar_t* tip) {
    make(WC_BUTTONW, caption, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, id, frame, at, tip);
  };
  const auto picture = [&](int id, const TwipRect& frame, const TwipRect& at, PictureView& view,
                           const wchar_t* tip, HWND parent, DWORD exStyle) {
    HWND p = make(kPictureClass, L"", WS_CLIPCHILDREN, id, frame, at, tip, parent, exStyle);
    SetWindowLongPtrW(p, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&view));
    return p;
  };

  frame(control::Frame3, kFrame3, L"Gravity Type");
  option(control::grav_norm, kFrame3, {120, 240, 1935, 195}, L"Normal",
         L"\"Normal\" -- Everything falls down.", true);
  option(control::grav_black, kFrame3, {120, 480, 2055, 195}, L"Black Hole",
         L"Everything 'falls' toward the center of the screen.", false);
  option(control::grav_flock, kFrame3, {120, 720, 1575, 195}, L"Flock",
         L"Everything falls toward the center of the 'flock'.", false);
  option(control::grav_fract, kFrame3, {120, 960, 1695, 255}, L"Strange Attraction",
         L"Each element is drawn toward the elements closest to it.", false);
  option(control::grav_none, kFrame3, {120, 1200, 1695, 255}, L"Weightless",
         L"No gravitational affect is used.", false);
  label(control::Label3, kFrame3, {120, 1560, 1575, 255}, L"Gravity strength");
  slider(control::grav_strength, kFrame3, {120, 1800, 1935, 255},
         L"Strength of the gravity / attraction.", 1, 100, 1, 5, 5);

  frame(control::Frame1, kFrame1, L"Complexity");
  label(control::Label5, kFrame1, {120, 300, 1215, 255}, L"Speed limit");
  slider(control::speed, kFrame1, {120, 540, 2055, 255}, nullptr, 1, 100, 1, 5, 5);
  label(control::Label2, kFrame1, {120, 960, 1575, 255}, L"Number of sprites");
  slider(control::num_elements, kFrame1, {120, 1200, 2055, 255},
         L"Slide to select the number of images to be displayed.  Larger settings will result in "
         L"a slow display on many computers.",
         4, 200, 1, 15, 10);
  check(control::kaleido, kFrame1, {120, 1800, 1815, 255}, L"Kaleidoscope",
        L"Check to enable a kaleidoscope display.");
  // A child of the window that lies over the Complexity frame.
  check(control::adapt, kWindow, {2640, 1680, 1575, 255}, L"Adaptive Settings",
        L"Check this, and the screensaver will find the best number of sprites to display with "
        L"the current settings to prevent a slow or 'choppy' display.");

  frame(control::Frame2, kFrame2, L"Screen Edges");
  option(control::edge_curve, kFrame2, {120, 240, 2055, 255}, L"Curved space",
         L"Objects passing beyond the edge of the screen will appear at the opposite edge.", true);
  option(control::edge_warp, kFrame2, {120, 480, 2055, 255}, L"Flypaper",
         L"Objects reaching the edge of the screen will stop moving, but will still react to any "
         L"gravity.",
         false);
  option(control::edge_not, kFrame2, {120, 720, 1335, 255}, L"No effect",
         L"Items passing the screen edge will continue on as though nothing happened.", false);
  option(control::edge_bounce, kFrame2, {120, 960, 1935, 255}, L"Bouncy bouncy",
         L"Objects hitting the screen edge will bounce off, as though hitting a wall.", false);
  label(control::Label4, kFrame2, {240, 1320, 1695, 255}, L"Bounciness");
  slider(control::bounce_strength, kFrame2, {120, 1560, 2055, 255},
         L"If the screen edges are 'bouncy', use this slider to decide how bouncy they are.", 1,
         100, 1, 5, 5);

  frame(control::Frame4, kFrame4, L"");
  label(control::Label1, kFrame4, {120, 240, 855, 255}, L"Presets");
  // The height of a drop-down list at its making includes the open list;
  // FitCaptions brings the closed box to its twips.
  HWND list = make(WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_GROUP | WS_TABSTOP,
                   control::preset, kFrame4, {120, 480, 2055, 315 * 8}, nullptr);
  for (const wchar_t* entry : {L"(none)", L"Fireworks", L"Follow the leader", L"Zone Out", L"Waterfall"}) {
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  }
  button(control::Command1, kFrame4, {120, 960, 855, 375}, L"Save", L"Save these settings.");
  button(control::Command2, kFrame4, {120, 1440, 855, 375}, L"Cancel",
         L"Close this window without making any changes.");

  // The viewport's sunken border is inside its twips; it clips the strip
  // to the area within.
  const double scale = dpi_ / 96.0;
  *viewportView_ = {nullptr, scale, false, false};
  HWND viewport = picture(control::Picture1, kFrame4, kViewport, *viewportView_, nullptr, nullptr,
                          WS_EX_CLIENTEDGE);
  *stripView_ = {creditsPicture_ ? &*creditsPicture_ : nullptr, scale, true, false};
  strip_ = picture(control::credits, kWindow, kStrip, *stripView_,
                   L"Click for credits and instructions", viewport, 0);
  *bannerView_ = {bannerPicture_ ? &*bannerPicture_ : nullptr, scale, true, false};
  picture(control::Picture2, kWindow, {120, 4320, 4695, 495}, *bannerView_, L"Click Me!!", nullptr, 0);
  button(control::Command3, kWindow, {120, 4920, 4695, 255}, L"Technical support",
         L"Need help?  Click here!");

  // When built: Flock and No effect selected, Kaleidoscope checked.
  CheckRadioButton(window_, control::grav_norm, control::grav_none, control::grav_flock);
  CheckRadioButton(window_, control::edge_curve, control::edge_bounce, control::edge_not);
  CheckDlgButton(window_, control::kaleido, BST_CHECKED);
}

void frmConfig::FitCaptions() {
  // Fonts differ from one Windows to another: the desktop's message font at
  // the largest size up to 8 points at which every caption fits its control.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  LOGFONTW face{};
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    face = metrics.lfMessageFont;
  } else {
    lstrcpynW(face.lfFaceName, L"Tahoma", LF_FACESIZE);
  }
  face.lfWidth = 0;
  HDC dc = GetDC(window_);
  for (double points = 8; points >= 6; points -= 0.5) {
    face.lfHeight = -LONG(std::lround(points * dpi_ / 72));
    HFONT font = CreateFontIndirectW(&face);
    HGDIOBJ previous = SelectObject(dc, font);
    // A check box or an option button puts its text after its 13-pixel box.
    const int indicator = TwipsToPixels(13 * 15 + 6 * 15, dpi_);
    bool fits = true;
    for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t cls[32] = {};
      GetClassNameW(child, cls, 32);
      const LONG style = GetWindowLongW(child, GWL_STYLE);
      const LONG kind = style & BS_TYPEMASK;
      const bool isStatic = lstrcmpiW(cls, WC_STATICW) == 0;
      const bool isMark = lstrcmpiW(cls, WC_BUTTONW) == 0 &&
                          (kind == BS_AUTORADIOBUTTON || kind == BS_AUTOCHECKBOX);
      if (!isStatic && !isMark) continue;
      const std::wstring text = WindowText(child);
      SIZE size{};
      GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
      RECT r;
      GetClientRect(child, &r);
      if (size.cx + (isMark ? indicator : 0) > r.right) fits = false;
    }
    SelectObject(dc, previous);
    if (font_ != nullptr) DeleteObject(font_);
    font_ = font;
    if (fits) break;
  }
  ReleaseDC(window_, dc);
  for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  SendMessageW(tooltips_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

  // The closed list box takes its height from its font: bring it to its
  // twips through the height of its selection field.
  HWND list = Item(control::preset);
  const int wanted = TwipsToPixels(TwipRect{120, 480, 2055, 315}, dpi_, dpi_).height;
  // What the box adds around the field differs between Windows versions
  // (and what CB_GETITEMHEIGHT gives back need not be what was set): set,
  // measure, and set again with what was added.
  const auto height = [list] {
    RECT now;
    GetWindowRect(list, &now);
    return LRESULT(now.bottom - now.top);
  };
  LRESULT field = SendMessageW(list, CB_GETITEMHEIGHT, WPARAM(-1), 0) + wanted - height();
  for (int round = 0; round < 3 && field > 0 && height() != wanted; ++round) {
    SendMessageW(list, CB_SETITEMHEIGHT, WPARAM(-1), field);
    field = wanted - (height() - field);
  }
}

void frmConfig::Open() {
  CreditsOffset = 0;
  ResetCredits();
  CheckDlgButton(window_, control::adapt,
                 ReadWhole(store_, "adaptive", 0, 0, 1) == 1 ? BST_CHECKED : BST_UNCHECKED);

  // "strange" when nothing is stored: the mode the saver itself then runs.
  ChosenGravity = store_.ReadSetting("gravity", "strange");
  for (const auto& [value, id] : kGravities) {
    if (ChosenGravity == value) {
      CheckRadioButton(window_, control::grav_norm, control::grav_none, id);
      break;
    }
  }

  ChosenEdge = store_.ReadSetting("edge", "warp");
  EnableWindow(Item(control::bounce_strength), FALSE);
  for (const auto& [value, id] : kEdges) {
    if (ChosenEdge == value) {
      CheckRadioButton(window_, control::edge_curve, control::edge_bounce, id);
      OnEdgeClicked(value, id == control::edge_bounce);
      break;
    }
  }

  const auto setSlider = [this](int id, int position) {
    SendMessageW(Item(id), TBM_SETPOS, TRUE, position);
  };
  setSlider(control::grav_strength, ReadWhole(store_, "gravstrngth", 50, 1, 100));
  setSlider(control::bounce_strength, ReadWhole(store_, "bounce", 100, 1, 100));
  setSlider(control::num_elements, ReadWhole(store_, "elements", 125, 4, 200));
  CheckDlgButton(window_, control::kaleido,
                 ReadWhole(store_, "kaleido", 1, 0, 1) == 1 ? BST_CHECKED : BST_UNCHECKED);
  setSlider(control::speed, ToWholeInRange(ReadSettingNumber(store_, "speed", 20) * 2, 1, 100));
  const int entries = int(SendMessageW(Item(control::preset), CB_GETCOUNT, 0, 0));
  SendMessageW(Item(control::preset), CB_SETCURSEL, ReadWhole(store_, "preset", 0, 0, entries - 1), 0);
}

void frmConfig::OnEdgeClicked(const char* value, bool bouncy) {
  ChosenEdge = value;
  // A disabled slider keeps its position, and Save still writes it.
  EnableWindow(Item(control::bounce_strength), bouncy ? TRUE : FALSE);
}

void frmConfig::Save() {
  const auto position = [this](int id) {
    return std::to_string(SendMessageW(Item(id), TBM_GETPOS, 0, 0));
  };
  const auto state = [this](int id) { return IsDlgButtonChecked(window_, id) == BST_CHECKED ? "1" : "0"; };
  const LRESULT chosen = SendMessageW(Item(control::preset), CB_GETCURSEL, 0, 0);
  const std::string presetIndex = std::to_string(std::max<LRESULT>(chosen, 0));
  store_.WriteSetting("gravity", ChosenGravity);
  store_.WriteSetting("edge", ChosenEdge);
  store_.WriteSetting("bounce", position(control::bounce_strength));
  store_.WriteSetting("gravstrngth", position(control::grav_strength));
  store_.WriteSetting("elements", position(control::num_elements));
  store_.WriteSetting("adaptive", state(control::adapt));
  store_.WriteSetting("kaleido", state(control::kaleido));
  store_.WriteSetting("speed", SpeedText(int(SendMessageW(Item(control::speed), TBM_GETPOS, 0, 0))));
  store_.WriteSetting("preset", presetIndex);
  Close(Outcome::Saved);
}

void frmConfig::Close(Outcome outcome) {
  // Every way of closing stops the scroll, so no page opens afterwards.
  Timer1->Stop();
  if (outcome_ == Outcome::Open) outcome_ = outcome;
  HWND window = std::exchange(window_, nullptr);
  // The owner first, so Windows gives it the activation back.
  if (owner_ != nullptr) EnableWindow(std::exchange(owner_, nullptr), TRUE);
  if (window != nullptr) DestroyWindow(window);
}

void frmConfig::ResetCredits() {
  PlaceCredits(0);
  ShowWindow(strip_, SW_SHOW);
}

void frmConfig::PlaceCredits(double topTwips) {
  creditsTop_ = topTwips;
  SetWindowPos(strip_, nullptr, 0, TwipsToPixels(topTwips, dpi_), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void frmConfig::OnCreditsTick() {
  CreditsOffset += kScrollStep;
  const double limit = kStrip.height - kViewport.height;
  if (CreditsOffset >= limit) {
    Timer1->Stop();
    ResetCredits();
    OpenInstructions();
    return;
  }
  PlaceCredits(-CreditsOffset);
}

void frmConfig::OpenInstructions() {
  // The page says itself on stderr when it cannot be made.
  if (const std::optional<std::wstring> page = instructionsPage_()) open_(window_, *page);
}

void frmConfig::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;  // STN_CLICKED is 0 too
  for (const auto& [value, option] : kGravities) {
    if (id == option) ChosenGravity = value;
  }
  for (const auto& [value, option] : kEdges) {
    if (id == option) OnEdgeClicked(value, id == control::edge_bounce);
  }
  switch (id) {
    case control::Command1:
      Save();
      break;
    case control::Command2:
    case IDCANCEL:  // Escape
      Close(Outcome::Cancelled);
      break;
    case control::credits:
      // A click while the strip scrolls neither restarts nor speeds it up.
      if (!Timer1->IsRunning()) Timer1->Start(window_);
      break;
    case control::Picture2:
      open_(window_, WebPageAddress());
      break;
    case control::Command3:
      open_(window_, SupportMailAddress());
      break;
    default:
      // IDOK (Enter with no button focused) does nothing: no button is
      // the default.
      break;
  }
}

LRESULT frmConfig::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(w), HIWORD(w));
      return 0;
    case WM_CLOSE:  // Alt+F4, or the owner's shell closing us
      Close(Outcome::Cancelled);
      return 0;
    default:
      return DefWindowProcW(window_, message, w, l);
  }
}

LRESULT CALLBACK frmConfig::DialogProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
  }
  auto* dialog = reinterpret_cast<frmConfig*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_DESTROY && dialog != nullptr) {
    // Destroyed from outside (its owner went): that is no Save.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (dialog->window_ == window) {
      dialog->window_ = nullptr;  // going already: Close has only the rest to do
      dialog->Close(Outcome::Cancelled);
    }
    return 0;
  }
  if (dialog == nullptr || dialog->window_ != window) return DefWindowProcW(window, message, w, l);
  return dialog->Handle(message, w, l);
}

LRESULT CALLBACK frmConfig::PictureProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* view = reinterpret_cast<PictureView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view == nullptr) return DefWindowProcW(window, message, w, l);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers everything
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT all;
      GetClientRect(window, &all);
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      if (const Picture* p = view->picture) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = p->Width;
        info.bmiHeader.biHeight = -p->Height;  // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // Enlarged with the DPI, smoothly; drawn from the top-left corner
        // and clipped by the box.
        if (view->scale != 1.0) {
          SetStretchBltMode(dc, HALFTONE);
          SetBrushOrgEx(dc, 0, 0, nullptr);
        }
        StretchDIBits(dc, 0, 0, int(std::lround(p->Width * view->scale)),
                      int(std::lround(p->Height * view->scale)), 0, 0, p->Width, p->Height,
                      p->Pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (!view->clickable) break;
      view->pressed = true;
      SetCapture(window);
      return 0;
    case WM_LBUTTONUP: {
      if (!view->pressed) break;
      view->pressed = false;
      ReleaseCapture();
      // A click is a press and a release of the left button over the box.
      RECT all;
      GetClientRect(window, &all);
      const POINT at{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
      if (PtInRect(&all, at)) {
        const int id = GetDlgCtrlID(window);
        SendMessageW(GetAncestor(window, GA_ROOT), WM_COMMAND, MAKEWPARAM(id, STN_CLICKED),
                     reinterpret_cast<LPARAM>(window));
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      view->pressed = false;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

bool ShowConfiguration(SettingsPort& store, HWND owner, DialogServices services) {
  frmConfig dialog(store, std::move(services));
  if (!dialog.Create(owner)) return false;
  MSG message{};
  while (dialog.Result() == frmConfig::Outcome::Open && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (dialog.Window() != nullptr && IsDialogMessageW(dialog.Window(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // A WM_QUIT taken from the queue belongs to whoever runs the loop outside.
  if (dialog.Result() == frmConfig::Outcome::Open && message.message == WM_QUIT) {
    PostQuitMessage(int(message.wParam));
  }
  return dialog.Result() == frmConfig::Outcome::Saved;
}

}  // namespace vantlume
