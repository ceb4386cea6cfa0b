/*
 * Runs the saver on Windows from start-up to exit. The constructor registers the two window
 * classes and makes a hidden saver window. StartUp retries RunStartUp until settings, pictures,
 * surfaces and buffers are built and a first frame is shown. Run then steps the chosen preset
 * whenever the frame clock is due, and handles messages in between. Frames are drawn into a DIB
 * section's pixels, shared with the scene's surface table, and Show copies only the rectangles a
 * frame reports to the target window. Every way out of Run passes through End, which stops the
 * clocks and timers, flushes the store and hides the windows.
 */
#include "win/saver_window.h"

#include <mmsystem.h>
#include <windowsx.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "base/rounding.h"
#include "presets/fireworks.h"
#include "presets/follow_leader.h"
#include "presets/waterfall.h"
#include "scene/buffers.h"
#include "scene/sprite.h"
#include "settings/readers.h"
#include "sim/standard_frame.h"
#include "win/pictures.h"
#include "win/time_of_day.h"

namespace vantlume {

namespace {
// The presentation surface sits at (-7, -5) in the window.
constexpr int kShiftX = 7;
constexpr int kShiftY = 5;
// StartUp runs RunStartUp up to this many times and keeps only the last failure's message.
constexpr int kStartAttempts = 3;

// Timer ids on the saver window. The image timer draws a new ImageIndex, the settings timer
// flushes the store once, and the preview timer checks the host window each second.
constexpr UINT_PTR kImageTimer = 1;
constexpr UINT_PTR kSettingsTimer = 2;
constexpr UINT_PTR kPreviewTimer = 3;

// Both classes share WindowProc. The black class only adds a black background brush, so those
// windows paint themselves and still pass their pointer moves to this saver.
constexpr wchar_t kSaverClass[] = L"VantlumeSaver";
constexpr wchar_t kBlackClass[] = L"VantlumeBlack";

// A pointer whose only visible pixel, its hot spot, is opaque black.
HCURSOR MakeOnePixelPointer(HINSTANCE instance) {
  const int width = GetSystemMetrics(SM_CXCURSOR);
  const int height = GetSystemMetrics(SM_CYCURSOR);
  // Cursor mask rows are padded to 16-bit words, so a 32-pixel-wide pointer gives (32+15)/16*2 = 4
  // bytes a row and a 48-pixel one gives 6.
  const int rowBytes = (width + 15) / 16 * 2;
  // AND bits 1 keep the screen; AND 0 with XOR 0 paints black.
  std::vector<BYTE> andMask(static_cast<std::size_t>(rowBytes * height), 0xFF);
  std::vector<BYTE> xorMask(andMask.size(), 0x00);
  // The first byte's top bit is pixel (0,0), the hot spot passed to CreateCursor. 0x7F clears only
  // that bit.
  andMask[0] = 0x7F;
  return CreateCursor(instance, 0, 0, width, height, andMask.data(), xorMask.data());
}

// A 0 handle stands for failure and is turned into an exception, so StartUp's retry sees it.
SurfaceHandle MakeSurface(SurfaceTable& table, const Picture& picture) {
  const SurfaceHandle surface = table.CreatePicture(picture.Width, picture.Height, picture.Pixels.data());
  if (surface == 0) throw std::runtime_error("cannot make a drawing surface");
  return surface;
}

// The current display mode's rate in hertz for the frame clock, or 0 when the query fails or the
// mode reports the hardware default.
double RefreshRate() {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  // 0 and 1 stand for the hardware's default rate: the clock takes 60 then.
  if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return 0;
  return mode.dmDisplayFrequency > 1 ? mode.dmDisplayFrequency : 0;
}

// GetDpiForWindow gives 0 for an invalid window; falling back to 96 keeps TwoInches positive.
double DotsPerInch(HWND window) {
  const UINT dpi = GetDpiForWindow(window);
  return dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}
}  // namespace

SaverWindow::SaverWindow(HINSTANCE instance, RegistryStore& store, std::string commandHead, HWND preview)
    : store_(store), instance_(instance), preview_(preview) {
  scene_.CommandHead = std::move(commandHead);
  scene_.Clock = std::make_unique<LocalTimeOfDay>();
  // The scene reads settings through the store's address, so the store must outlive this object.
  scene_.Settings = &store_;
  onePixelPointer_ = MakeOnePixelPointer(instance_);

  WNDCLASSEXW saverClass{};
  saverClass.cbSize = sizeof saverClass;
  saverClass.lpfnWndProc = &SaverWindow::WindowProc;
  saverClass.hInstance = instance_;
  saverClass.lpszClassName = kSaverClass;
  // A second construction finds the classes already registered. The call then fails and leaves
  // them as they are.
  RegisterClassExW(&saverClass);
  WNDCLASSEXW blackClass = saverClass;
  blackClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  blackClass.lpszClassName = kBlackClass;
  RegisterClassExW(&blackClass);

  // Loaded but not shown: start-up shows it. A preview needs a window only
  // for its clocks.
  window_ = CreateWindowExW(preview_ != nullptr ? 0 : WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kSaverClass,
                            L"Vantlume", WS_POPUP, 0, 0, 1, 1,
                            preview_ != nullptr ? HWND_MESSAGE : nullptr, nullptr, instance_, this);
  // The image timer starts with the window, every 65535 ms, even before start-up. A window that
  // could not be made is reported by RunStartUp.
  if (window_ != nullptr) SetTimer(window_, kImageTimer, 65535, nullptr);
}

// ReleaseSurfaces frees the surface pictures and the DIB section before any window is destroyed.
SaverWindow::~SaverWindow() {
  ReleaseSurfaces();
  for (HWND black : blackWindows_) DestroyWindow(black);
  if (window_ != nullptr) DestroyWindow(window_);
  if (onePixelPointer_ != nullptr) DestroyCursor(onePixelPointer_);
}

// The SaverWindow passed as the creation parameter is bound to each window of both classes at
// WM_NCCREATE. Messages arriving before that, with null user data, get default handling.
LRESULT CALLBACK SaverWindow::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<SaverWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, w, l);
  return self->Handle(window, message, w, l);
}

LRESULT SaverWindow::Handle(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_ERASEBKGND:
      if (window == window_) return 1;  // WM_PAINT covers all of it
      break;
    case WM_PAINT:
      // Window pixel (0,0) shows surface pixel (7,5). Before start-up, or after the surfaces are
      // released, the window is filled black instead.
      if (window == window_) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        const RECT& r = paint.rcPaint;
        if (screenDC_ != nullptr) {
          ::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, screenDC_, r.left + kShiftX,
                   r.top + kShiftY, SRCCOPY);
        } else {
          FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        EndPaint(window, &paint);
        return 0;
      }
      break;
    case WM_SETCURSOR:
      // Over the client area the one-pixel pointer hides the real one while running, and the arrow
      // comes back once ended. A preview never touches the pointer.
      if (LOWORD(l) == HTCLIENT && preview_ == nullptr) {
        SetCursor(ended_ ? LoadCursorW(nullptr, IDC_ARROW) : onePixelPointer_);
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE: {
      // The coordinates are kept signed, since a point converted from a black window can lie left
      // of or above the saver's client area.
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      if (window != window_) {
        // A black screen's moves count as the saver window's own.
        ClientToScreen(window, &p);
        ScreenToClient(window_, &p);
      }
      OnPointerMove(p.x, p.y);
      return 0;
    }
    case WM_TIMER:
      if (w == kImageTimer) {
        OnImageTick();
      } else if (w == kSettingsTimer) {
        // The timer is one-shot: it is killed and flushDue_ is cleared before flushing, so the
        // next pending change seen in OnFrameTick arms it again.
        KillTimer(window_, kSettingsTimer);
        flushDue_ = false;
        store_.Flush();
      } else if (w == kPreviewTimer) {
        OnPreviewCheck();
      }
      return 0;
    case WM_SYSCOMMAND:
      // No other saver over this one.
      if ((w & 0xFFF0) == SC_SCREENSAVE) return 0;
      break;
    case WM_CLOSE:
      // Returning here keeps DefWindowProc from destroying the window. End only hides it and lets
      // Run return, and the destructor destroys it.
      End(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

// Each attempt runs RunStartUp from the start, which releases whatever the previous attempt made.
bool SaverWindow::StartUp() {
  std::string cause;
  for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
    try {
      RunStartUp();
      return true;
    } catch (const std::exception& e) {
      cause = e.what();
    }
  }
  // What the last attempt made before it failed goes back too.
  ReleaseSurfaces();
  std::fprintf(stderr, "vantlume: cannot start the saver after %d attempts: %s\n", kStartAttempts,
               cause.c_str());
  return false;
}

// The order matters here. The clock stops first so no tick steps a half-built scene, old surfaces
// go before new ones are made, and the view is known before the screen surface is sized. The mask
// surface exists before MakeMask writes it, and the clock starts only after the first full frame
// is shown.
void SaverWindow::RunStartUp() {
  frameClock_.Stop();
  if (window_ == nullptr) throw std::runtime_error("cannot make the saver window");
  LoadSettings(scene_);
  // In adaptive mode the scene starts with four elements, whatever count is stored.
  if (scene_.AdaptiveOn == 1) scene_.ElementCount = 4;
  // The seed is minus the seconds since local midnight, read from the clock set in the
  // constructor.
  scene_.Random->Seed(-scene_.Clock->TimeOfDay());

  scene_.SceneReady = 0;
  ReleaseSurfaces();
  // floor(3 * r) picks the image; for r = 0.7 it is floor(2.1) = 2. ToWholeInRange keeps the
  // result within 0..2.
  scene_.ImageIndex = ToWholeInRange(std::floor(3 * Rnd(scene_)), 0, 2);

  TakeView();
  const int width = static_cast<int>(scene_.ViewWidth);
  const int height = static_cast<int>(scene_.ViewHeight);

  // The presentation surface: the background picture unscaled at its
  // top-left corner over black, wide enough to reach the window's far edges.
  const Picture background = LoadPicture(kBackgroundPicture, L"background.png");
  // The surface is larger by the shift so the window's far edges still map inside it. A 1920x1080
  // view gives a 1927x1085 surface.
  const int screenWidth = width + kShiftX;
  const int screenHeight = height + kShiftY;
  std::vector<std::uint32_t> picback(static_cast<std::size_t>(screenWidth) * screenHeight, kOpaqueBlack);
  // Only the overlap is copied. A smaller background leaves black beyond it, and a larger one is
  // cropped at the right and bottom.
  for (int y = 0; y < std::min(background.Height, screenHeight); ++y) {
    const std::uint32_t* from = background.Pixels.data() + static_cast<std::size_t>(y) * background.Width;
    std::copy(from, from + std::min(background.Width, screenWidth),
              picback.begin() + static_cast<std::ptrdiff_t>(y) * screenWidth);
  }
  MakeScreenSurface(screenWidth, screenHeight, picback);

  const Picture sheet = LoadPicture(kSpriteSheetPicture, L"sprites.png");
  scene_.PicspriteDC = MakeSurface(scene_.Surfaces, sheet);
  // The mask's first content plays no part: MakeMask writes all of it.
  Picture mask{sheet.Width, sheet.Height, std::vector<std::uint32_t>(sheet.Pixels.size(), kOpaqueBlack)};
  scene_.PicmaskDC = MakeSurface(scene_.Surfaces, mask);
  InitSprite(scene_);
  MakeMask(scene_.Surfaces, scene_.PicmaskDC, scene_.PicspriteDC);

  // ShowAll copies the whole view once, since later frames send only their changed areas.
  BuildBuffers(scene_);
  RestoreBackground(scene_);
  PresentFrame(scene_);
  ShowAll();

  // A rate of 0 leaves the rate to the clock.
  frameClock_.Start(RefreshRate());
}

void SaverWindow::TakeView() {
  // A preview takes the host window's client size and DPI and arms the size check. The saver
  // window stays message-only.
  if (preview_ != nullptr) {
    RECT client{};
    if (!IsWindow(preview_) || !GetClientRect(preview_, &client)) {
      throw std::runtime_error("the preview window has gone");
    }
    if (client.right <= 0 || client.bottom <= 0) throw std::runtime_error("the preview window has no size");
    scene_.ViewWidth = client.right;
    scene_.ViewHeight = client.bottom;
    scene_.TwoInches = 2.0 * DotsPerInch(preview_);
    // Setting the same timer id again replaces the timer, so repeated start-ups keep a single
    // preview timer.
    SetTimer(window_, kPreviewTimer, 1000, nullptr);
    return;
  }
  // The point (0, 0) lies on the primary monitor, which MONITOR_DEFAULTTOPRIMARY also falls back
  // to.
  HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (primary == nullptr || !GetMonitorInfoW(primary, &monitor)) {
    throw std::runtime_error("no screen to show the saver on");
  }
  // In device pixels: the process is per-monitor DPI aware.
  const RECT& r = monitor.rcMonitor;
  SetWindowPos(window_, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
  SetForegroundWindow(window_);
  // Black windows are made on the first start-up only; restarts keep the ones already there.
  if (blackWindows_.empty()) MakeBlackWindows(r);
  RECT client{};
  GetClientRect(window_, &client);
  scene_.ViewWidth = client.right;
  scene_.ViewHeight = client.bottom;
  scene_.TwoInches = 2.0 * DotsPerInch(window_);
}

// Every monitor whose rectangle differs from the primary's gets a topmost black window that is
// shown without taking the activation. A window that cannot be made is skipped.
void SaverWindow::MakeBlackWindows(const RECT& primary) {
  struct Found {
    RECT Primary;
    std::vector<RECT> Others;
  } found{primary, {}};
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR, HDC, LPRECT area, LPARAM data) -> BOOL {
        auto* f = reinterpret_cast<Found*>(data);
        if (!EqualRect(area, &f->Primary)) f->Others.push_back(*area);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  for (const RECT& r : found.Others) {
    HWND black = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kBlackClass, L"Vantlume", WS_POPUP,
                                 r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                 instance_, this);
    if (black == nullptr) continue;
    ShowWindow(black, SW_SHOWNOACTIVATE);
    blackWindows_.push_back(black);
  }
}

void SaverWindow::MakeScreenSurface(int width, int height, const std::vector<std::uint32_t>& pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top, as the surface keeps them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // The frames are drawn into these bits by the surface table, so the window paints from the
  // bitmap with no extra copy.
  screenBitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (screenBitmap_ == nullptr || bits == nullptr) throw std::runtime_error("cannot make the screen surface");
  screenDC_ = CreateCompatibleDC(nullptr);
  if (screenDC_ == nullptr) throw std::runtime_error("cannot make the screen surface");
  // The DC's old bitmap is kept so ReleaseSurfaces can select it back before deleting the DC.
  screenOld_ = SelectObject(screenDC_, screenBitmap_);
  // Frames are drawn straight into the section's pixels, which the window
  // is painted from.
  scene_.PicbackDC =
      scene_.Surfaces.CreatePictureIn(width, height, pixels.data(), static_cast<std::uint32_t*>(bits));
  if (scene_.PicbackDC == 0) throw std::runtime_error("cannot make the screen surface");
}

// Each handle is reset to 0 or null after release, and the GDI objects are checked first. A second
// call, or one before start-up, thus finds no GDI object to free.
void SaverWindow::ReleaseSurfaces() {
  // Flushing first means no queued GDI call still reads pixels that are about to be freed.
  GdiFlush();
  ReleaseMemDCs(scene_.Surfaces, scene_.Mem);
  scene_.BgDC = scene_.BackDC = 0;
  // The picture that lives in the section's bits is released here, before the section itself is
  // deleted below.
  for (SurfaceHandle* box : {&scene_.PicbackDC, &scene_.PicspriteDC, &scene_.PicmaskDC}) {
    scene_.Surfaces.ReleasePicture(*box);
    *box = 0;
  }
  if (screenDC_ != nullptr) {
    // The bitmap is deselected before the DC and the bitmap are deleted.
    SelectObject(screenDC_, screenOld_);
    DeleteDC(screenDC_);
    screenDC_ = nullptr;
  }
  if (screenBitmap_ != nullptr) {
    DeleteObject(screenBitmap_);
    screenBitmap_ = nullptr;
  }
}

// Areas are in surface coordinates, and subtracting the shift maps them to the window, so an area
// at (7,5) lands at (0,0). Nothing is drawn before the screen surface exists.
void SaverWindow::Show(const std::vector<Rect16>& areas) {
  if (screenDC_ == nullptr) return;
  HWND target = Target();
  HDC dc = GetDC(target);
  if (dc == nullptr) return;
  for (const Rect16& r : areas) {
    ::BitBlt(dc, r.Left - kShiftX, r.Top - kShiftY, r.Width, r.Height, screenDC_, r.Left, r.Top, SRCCOPY);
  }
  ReleaseDC(target, dc);
}

// The whole view starts at (kShiftX, kShiftY) in the surface. Its size is narrowed to 16 bits, as
// Rect16 keeps it.
void SaverWindow::ShowAll() {
  allAreas_.assign(1, Rect16{kShiftX, kShiftY, static_cast<std::int16_t>(scene_.ViewWidth),
                             static_cast<std::int16_t>(scene_.ViewHeight)});
  Show(allAreas_);
}

// Steps the active preset once. Preset -1 falls back to 0, presets 0 and 3 share StepNormal, and
// any value outside 0..4 steps nothing.
void SaverWindow::OnFrameTick() {
  if (ended_) return;
  // The frame writes pixels GDI may still be reading.
  GdiFlush();
  scene_.ActivePreset = scene_.Preset;
  if (scene_.ActivePreset == -1) scene_.ActivePreset = 0;
  // The Presented counter tells whether the step presented a frame.
  const std::uint64_t presentedBefore = scene_.Presented;
  const double preset = scene_.ActivePreset;
  if (preset == 0 || preset == 3) {
    StepNormal(scene_);
  } else if (preset == 1) {
    StepFireworks(scene_);
  } else if (preset == 2) {
    StepFollowLeader(scene_);
  } else if (preset == 4) {
    StepWaterfall(scene_);
  }
  // Only what the frame changed reaches the window.
  if (scene_.Presented != presentedBefore) Show(scene_.PresentedAreas);
  // A changed setting reaches the registry within a second.
  if (store_.HasPending() && !flushDue_) flushDue_ = SetTimer(window_, kSettingsTimer, 1000, nullptr) != 0;
  // A restart asked for by the scene reruns the whole start-up from inside the tick. If every
  // attempt fails, the saver ends with status 1.
  if (scene_.RestartRequested) {
    scene_.RestartRequested = false;
    if (!StartUp()) End(1);
  }
}

// On each image timer tick a new image index 0..2 is drawn, the same way start-up draws it.
void SaverWindow::OnImageTick() { scene_.ImageIndex = ToWholeInRange(std::floor(3 * Rnd(scene_)), 0, 2); }

// Once a second it ends with status 0 when the host window is gone or has no size, restarts when
// the size changed, and otherwise repaints the whole view.
void SaverWindow::OnPreviewCheck() {
  if (ended_) return;
  RECT client{};
  if (!IsWindow(preview_) || !GetClientRect(preview_, &client) || client.right <= 0 || client.bottom <= 0) {
    End(0);  // the window went: nothing left to draw on
    return;
  }
  if (client.right != scene_.ViewWidth || client.bottom != scene_.ViewHeight) {
    if (!StartUp()) End(1);
    return;
  }
  // Its owner may have painted over it.
  ShowAll();
}

// Moves one to five only record the position. From the sixth on, a move to a point other than the
// last recorded one ends the saver with 0; a repeated point never ends it.
void SaverWindow::OnPointerMove(int x, int y) {
  if (preview_ != nullptr || ended_) return;  // a preview's host ends it itself
  // Positions in the presentation surface's scale.
  const double px = x + kShiftX;
  const double py = y + kShiftY;
  scene_.MouseMoves += 1;
  if (scene_.MouseMoves > 5 && (px != scene_.LastMouseX || py != scene_.LastMouseY)) {
    End(0);
    return;
  }
  scene_.LastMouseX = px;
  scene_.LastMouseY = py;
}

// Only the first call acts, so its status stands. Settings are flushed whatever the settings
// timer's state. Windows are hidden here, not destroyed.
void SaverWindow::End(int status) {
  if (ended_) return;
  ended_ = true;
  status_ = status;
  frameClock_.Stop();
  for (UINT_PTR timer : {kImageTimer, kSettingsTimer, kPreviewTimer}) KillTimer(window_, timer);
  store_.Flush();
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  for (HWND black : blackWindows_) ShowWindow(black, SW_HIDE);
  if (preview_ == nullptr) ShowWindow(window_, SW_HIDE);
}

// Each pass steps a frame when the clock is due, sleeps until the next tick or new input, then
// drains the queue. With the clock stopped, the loop waits for input alone.
int SaverWindow::Run() {
  // Waits of the message loop to the millisecond, for a clock at the refresh rate.
  timeBeginPeriod(1);
  MSG message;
  while (!ended_) {
    if (frameClock_.Due()) {
      OnFrameTick();
      frameClock_.Ticked();
    }
    const DWORD wait = frameClock_.Running() ? frameClock_.MillisToNext() : INFINITE;
    // A wait of 0 means a tick is already due, so the loop skips sleeping and goes through the
    // queue back to the tick.
    if (wait > 0) MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    while (!ended_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // WM_QUIT ends the saver, with its exit code as the status.
      if (message.message == WM_QUIT) {
        End(static_cast<int>(message.wParam));
        break;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  timeEndPeriod(1);
  return status_;
}

}  // namespace vantlume
