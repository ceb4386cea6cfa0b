#include "win/config_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "base/twips.h"
#include "win/wide.h"

namespace vantlume {

namespace {
const wchar_t kDialogClass[] = L"VantlumeConfiguration";
const wchar_t kPictureClass[] = L"VantlumePictureBox";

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
  // A dialog window (DefDlgProcW's room), so the dialog manager keeps the
  // default button and the focus as in any Windows dialog.
  dialog.cbWndExtra = DLGWINDOWEXTRA;
  dialog.hInstance = instance;
  dialog.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
  dialog.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  dialog.lpszClassName = kDialogClass;
  RegisterClassExW(&dialog);  // fails harmlessly when the class is there already
  WNDCLASSEXW picture = dialog;
  picture.cbWndExtra = 0;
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

// The first option of a frame starts its group; arrows move within it.
bool FirstOptionOfItsFrame(const ControlPlace& place) {
  const int i = static_cast<int>(place.Id);
  return place.Kind == ControlKind::Option &&
         (i == 0 || kDialogControls[std::size_t(i - 1)].Kind != ControlKind::Option);
}
}  // namespace

// A borderless picture that reports clicks, of the mouse or of Space and
// Enter while it has the focus: the credits strip and the banner; without a
// picture, the black viewport behind the strip.
struct ConfigDialog::PictureView {
  const Picture* picture = nullptr;
  double scale = 1;
  bool clickable = false;
  bool pressed = false;
  bool spacePressed = false;
};

DialogServices DefaultDialogServices(std::wstring settingsPlace) {
  return {std::make_unique<RefreshCreditsClock>(), ShellOpener(),
          [] { return WriteInstructionsPage(GetModuleHandleW(nullptr), InstructionsFolder()); },
          [](HWND owner, const std::wstring& text) {
            MessageBoxW(owner, text.c_str(), L"Vantlume", MB_OK | MB_ICONWARNING);
          },
          std::move(settingsPlace)};
}

ConfigDialog::ConfigDialog(SettingsPort& store, DialogServices services)
    : clock_(std::move(services.creditsClock)),
      open_(std::move(services.open)),
      instructionsPage_(std::move(services.instructionsPage)),
      tell_(std::move(services.tell)),
      settingsPlace_(std::move(services.settingsPlace)),
      creditsPicture_(PictureOrNone(kCreditsPicture, L"credits.png")),
      bannerPicture_(PictureOrNone(kBannerPicture, L"banner.png")),
      viewportView_(std::make_unique<PictureView>()),
      stripView_(std::make_unique<PictureView>()),
      bannerView_(std::make_unique<PictureView>()),
      rules_(store, *this, *clock_) {
  for (const ControlPlace& place : kDialogControls) {
    captions_[std::size_t(place.Id)] = Wide(place.Caption);
    tips_[std::size_t(place.Id)] = Wide(place.Tooltip);
  }
  // A picture's text is never drawn; a screen reader reads it as its name.
  for (const ControlName& picture : kPictureNames) captions_[std::size_t(picture.Id)] = Wide(picture.Name);
}

ConfigDialog::~ConfigDialog() {
  if (window_ != nullptr) rules_.Dismiss();
  Destroy();
  if (font_ != nullptr) DeleteObject(font_);
}

HWND ConfigDialog::Item(Control control) const {
  if (PlaceOf(control).Kind == ControlKind::Strip) {
    return GetDlgItem(Item(PlaceOf(control).Container), ControlId(control));
  }
  return GetDlgItem(window_, ControlId(control));
}

bool ConfigDialog::Create(HWND owner) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterClasses(instance, &ConfigDialog::DialogProc, &ConfigDialog::PictureProc);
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
  const PixelRect client = TwipsToPixels(kDialogClient, dpi_, dpi_);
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
  OrderForTheKeyboard();
  FitCaptions();
  // The program's icon, in both sizes, for the task bar and Alt+Tab.
  for (const auto& [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
    const int size = GetSystemMetrics(metric);
    HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON, size, size, LR_SHARED);
    SendMessageW(window_, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
  }
  rules_.Build();
  rules_.Open();
  SendMessageW(window_, DM_SETDEFID, ControlId(kDefaultButton), 0);
  if (owner_ != nullptr) EnableWindow(owner_, FALSE);
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  // The keyboard starts at the chosen gravity option, as a dialog's first
  // group does; through the dialog manager, which keeps Save the default.
  HWND first = Item(Control::grav_norm);
  for (const ControlPlace& place : kDialogControls) {
    if (place.Kind == ControlKind::Option && place.Container == Control::Frame3 && Get(place.Id) == 1) {
      first = Item(place.Id);
    }
  }
  SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
  return true;
}

void ConfigDialog::BuildControls() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  tooltips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance, nullptr);
  // The long tips wrap at about a third of the dialog's width again.
  SendMessageW(tooltips_, TTM_SETMAXTIPWIDTH, 0, TwipsToPixels(6000, dpi_));

  const double scale = dpi_ / 96.0;
  *viewportView_ = {nullptr, scale, false, false};
  *stripView_ = {creditsPicture_ ? &*creditsPicture_ : nullptr, scale, true, false};
  *bannerView_ = {bannerPicture_ ? &*bannerPicture_ : nullptr, scale, true, false};

  for (const ControlPlace& place : kDialogControls) {
    const std::size_t i = std::size_t(place.Id);
    // Controls lie in the window itself, at their frame's place plus their
    // own; the strip alone is a child of its viewport, which clips it.
    const bool inViewport = place.Kind == ControlKind::Strip;
    HWND parent = inViewport ? Item(place.Container) : window_;
    TwipRect at = inViewport ? place.At : PlaceInWindow(place.Id);
    const wchar_t* cls = WC_BUTTONW;
    DWORD style = WS_GROUP | WS_TABSTOP;
    DWORD exStyle = 0;
    PictureView* view = nullptr;
    switch (place.Kind) {
      case ControlKind::Frame:
        style = BS_GROUPBOX | WS_GROUP | WS_CLIPSIBLINGS;
        break;
      case ControlKind::Option:
        style = BS_AUTORADIOBUTTON | (FirstOptionOfItsFrame(place) ? WS_GROUP | WS_TABSTOP : 0);
        break;
      case ControlKind::Label:
        cls = WC_STATICW;
        style = SS_LEFT | SS_NOPREFIX | WS_GROUP;
        break;
      case ControlKind::CheckBox:
        style = BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP;
        break;
      case ControlKind::Button:
        style = BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP;
        break;
      case ControlKind::Slider:
        cls = TRACKBAR_CLASSW;
        style = TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS | WS_GROUP | WS_TABSTOP;
        break;
      case ControlKind::List:
        cls = WC_COMBOBOXW;
        style = CBS_DROPDOWNLIST | WS_VSCROLL | WS_GROUP | WS_TABSTOP;
        // The height of a drop-down list at its making includes the open
        // list; FitCaptions brings the closed box to its twips.
        at.height *= 8;
        break;
      case ControlKind::Viewport:
        // Its sunken border is inside its twips. The keyboard goes on into
        // it, to the strip.
        cls = kPictureClass;
        style = WS_CLIPCHILDREN;
        exStyle = WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT;
        view = viewportView_.get();
        break;
      case ControlKind::Strip:
      case ControlKind::Banner:
        cls = kPictureClass;
        style = WS_CLIPCHILDREN | WS_GROUP | WS_TABSTOP;
        view = place.Kind == ControlKind::Strip ? stripView_.get() : bannerView_.get();
        break;
    }
    const PixelRect r = TwipsToPixels(at, dpi_, dpi_);
    HWND made = CreateWindowExW(exStyle, cls, captions_[i].c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                                r.width, r.height, parent, reinterpret_cast<HMENU>(INT_PTR(ControlId(place.Id))),
                                instance, nullptr);
    if (view != nullptr) SetWindowLongPtrW(made, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    if (place.Kind == ControlKind::Frame) {
      // Under the controls that lie in it, so it never paints over them.
      SetWindowPos(made, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (place.Kind == ControlKind::Slider) {
      SendMessageW(made, TBM_SETRANGEMIN, FALSE, place.Steps.Least);
      SendMessageW(made, TBM_SETRANGEMAX, FALSE, place.Steps.Greatest);
      SendMessageW(made, TBM_SETLINESIZE, 0, place.Steps.Small);
      SendMessageW(made, TBM_SETPAGESIZE, 0, place.Steps.Large);
      SendMessageW(made, TBM_SETTICFREQ, place.Steps.TickEvery, 0);
      SendMessageW(made, TBM_SETPOS, TRUE, place.Steps.Least);
    }
    if (place.Kind == ControlKind::List) {
      for (std::string_view entry : kPresetEntries) {
        SendMessageW(made, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(entry).c_str()));
      }
    }
    if (tips_[i].empty()) continue;
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(made);
    tool.lpszText = tips_[i].data();
    SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // A disabled control gets no mouse: the window under it does. The same
    // tip on its area of the window shows it then too (Bounciness explains
    // itself most while it cannot be moved).
    if (parent == window_) {
      tool.uFlags = TTF_SUBCLASS;
      tool.uId = static_cast<UINT_PTR>(ControlId(place.Id));
      tool.rect = {r.left, r.top, r.left + r.width, r.top + r.height};
      SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
  }
}

void ConfigDialog::OrderForTheKeyboard() {
  // Tab goes through the window's children in their order, and a screen
  // reader names a slider or the list after the label just before it: the
  // shared Tab order, each label ahead of what it names; the strip goes
  // where its viewport does.
  HWND after = HWND_TOP;
  const auto next = [this, &after](Control control) {
    const ControlPlace& place = PlaceOf(control);
    HWND child = place.Kind == ControlKind::Strip ? Item(place.Container) : Item(control);
    SetWindowPos(child, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = child;
  };
  for (const Control control : kTabOrder) {
    for (const ControlLabel& label : kControlLabels) {
      if (label.Labelled == control) next(label.Label);
    }
    next(control);
  }
}

void ConfigDialog::FitCaptions() {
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
  HWND list = Item(Control::preset);
  const int wanted = TwipsToPixels(PlaceOf(Control::preset).At, dpi_, dpi_).height;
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

void ConfigDialog::Set(Control control, int value) {
  HWND item = Item(control);
  switch (PlaceOf(control).Kind) {
    case ControlKind::Option:
      if (value == 1) {
        // The others of its frame go off.
        int first = ControlId(control);
        int last = first;
        for (const ControlPlace& p : kDialogControls) {
          if (p.Kind == ControlKind::Option && p.Container == PlaceOf(control).Container) {
            first = std::min(first, ControlId(p.Id));
            last = std::max(last, ControlId(p.Id));
          }
        }
        CheckRadioButton(window_, first, last, ControlId(control));
        return;
      }
      [[fallthrough]];
    case ControlKind::CheckBox:
      SendMessageW(item, BM_SETCHECK, value == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
      return;
    case ControlKind::List:
      SendMessageW(item, CB_SETCURSEL, WPARAM(value), 0);
      return;
    case ControlKind::Slider:
      SendMessageW(item, TBM_SETPOS, TRUE, value);
      return;
    case ControlKind::Strip:
      SetWindowPos(item, nullptr, 0, TwipsToPixels(value, dpi_), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      ShowWindow(item, SW_SHOW);
      // The focus frame stays round the part in view, not with the picture.
      if (GetFocus() == item) InvalidateRect(item, nullptr, FALSE);
      return;
    default:
      return;
  }
}

int ConfigDialog::Get(Control control) const {
  HWND item = Item(control);
  switch (PlaceOf(control).Kind) {
    case ControlKind::Option:
    case ControlKind::CheckBox:
      return SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    case ControlKind::List:
      return int(SendMessageW(item, CB_GETCURSEL, 0, 0));
    case ControlKind::Slider:
      return int(SendMessageW(item, TBM_GETPOS, 0, 0));
    default:
      return 0;
  }
}

void ConfigDialog::SetEnabled(Control control, bool enabled) { EnableWindow(Item(control), enabled ? TRUE : FALSE); }

void ConfigDialog::OpenLink(Link target) {
  switch (target) {
    case Link::WebPage:
      open_(window_, WebPageAddress());
      break;
    case Link::SupportMail:
      open_(window_, SupportMailAddress());
      break;
    case Link::Instructions:
      // The page says itself on stderr when it cannot be made.
      if (const std::optional<std::wstring> page = instructionsPage_()) open_(window_, *page);
      break;
  }
}

void ConfigDialog::SaveFailed() {
  if (!tell_) return;
  tell_(window_, L"The settings could not be written to the registry key " + settingsPlace_ +
                     L".\n\nMake sure your account may change that key (in Registry Editor: right-click "
                     L"it, Permissions), then press Save again, or Cancel to close the Configuration window without saving.");
}

void ConfigDialog::Close(bool saved) {
  if (outcome_ == Outcome::Open) outcome_ = saved ? Outcome::Saved : Outcome::Cancelled;
  Destroy();
}

void ConfigDialog::Destroy() {
  HWND window = std::exchange(window_, nullptr);
  // The owner first, so Windows gives it the activation back.
  if (owner_ != nullptr) EnableWindow(std::exchange(owner_, nullptr), TRUE);
  if (window != nullptr) DestroyWindow(window);
}

void ConfigDialog::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;  // STN_CLICKED is 0 too
  // Escape: as Cancel. Enter comes as the default button's click, or as
  // IDOK should the dialog manager know of none: as Save either way.
  if (id == IDCANCEL) id = ControlId(Control::Command2);
  if (id == IDOK) id = ControlId(kDefaultButton);
  const int index = id - ControlId(Control(0));
  if (index >= 0 && std::size_t(index) < kDialogControls.size()) rules_.Click(Control(index));
}

LRESULT ConfigDialog::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(w), HIWORD(w));
      return 0;
    case WM_CLOSE:  // Alt+F4, or the owner's shell closing us
      rules_.Dismiss();
      return 0;
    default:
      return DefDlgProcW(window_, message, w, l);
  }
}

LRESULT CALLBACK ConfigDialog::DialogProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
  }
  auto* dialog = reinterpret_cast<ConfigDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_DESTROY && dialog != nullptr) {
    // Destroyed from outside (its owner went): that is no Save.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (dialog->window_ == window) {
      dialog->window_ = nullptr;  // going already: the rest is still to do
      dialog->rules_.Dismiss();
      dialog->Destroy();
    }
    return 0;
  }
  if (dialog == nullptr || dialog->window_ != window) return DefDlgProcW(window, message, w, l);
  return dialog->Handle(message, w, l);
}

LRESULT CALLBACK ConfigDialog::PictureProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* view = reinterpret_cast<PictureView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view == nullptr) return DefWindowProcW(window, message, w, l);
  // A click reaches the dialog as a static control's.
  const auto clicked = [window] {
    SendMessageW(GetAncestor(window, GA_ROOT), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), STN_CLICKED),
                 reinterpret_cast<LPARAM>(window));
  };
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
      // Where the keyboard is: the focus frame round the part in view (the
      // strip runs on below its viewport), unless Windows hides focus frames
      // until the keyboard is used.
      if (GetFocus() == window && !(SendMessageW(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
        RECT inView;
        GetClientRect(GetParent(window), &inView);
        MapWindowPoints(GetParent(window), window, reinterpret_cast<POINT*>(&inView), 2);
        IntersectRect(&inView, &inView, &all);
        InflateRect(&inView, -1, -1);
        DrawFocusRect(dc, &inView);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      view->spacePressed = false;
      InvalidateRect(window, nullptr, FALSE);
      break;
    case WM_UPDATEUISTATE:
      InvalidateRect(window, nullptr, FALSE);
      break;
    case WM_GETDLGCODE: {
      // Enter clicks the picture, as it would a focused button, rather than
      // pressing the dialog's default button.
      const auto* key = reinterpret_cast<const MSG*>(l);
      if (view->clickable && key != nullptr && (key->message == WM_KEYDOWN || key->message == WM_CHAR) &&
          key->wParam == VK_RETURN) {
        return DLGC_WANTMESSAGE;
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (!view->clickable || (l & 0x40000000) != 0) break;  // held down: once
      if (w == VK_RETURN) {
        clicked();
        return 0;
      }
      // Space clicks when it is let go, as on a button.
      if (w == VK_SPACE) {
        view->spacePressed = true;
        return 0;
      }
      break;
    case WM_KEYUP:
      if (w == VK_SPACE && std::exchange(view->spacePressed, false)) {
        clicked();
        return 0;
      }
      break;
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
      if (PtInRect(&all, at)) clicked();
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
  ConfigDialog dialog(store, std::move(services));
  if (!dialog.Create(owner)) return false;
  MSG message{};
  while (dialog.Result() == ConfigDialog::Outcome::Open && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (dialog.Window() != nullptr && IsDialogMessageW(dialog.Window(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // A WM_QUIT taken from the queue belongs to whoever runs the loop outside.
  if (dialog.Result() == ConfigDialog::Outcome::Open && message.message == WM_QUIT) {
    PostQuitMessage(int(message.wParam));
  }
  return dialog.Result() == ConfigDialog::Outcome::Saved;
}

}  // namespace vantlume
