#pragma once
// The saver on Windows: start-up, the two clocks, presentation from a DIB
// section and the mouse rule. Full screen it shows the scene on the primary
// monitor and black on the others; as a preview it draws into the window
// Windows hands it, follows its size and ends when it goes.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scene/scene_state.h"
#include "win/frame_clock.h"
#include "win/registry_store.h"

namespace vantlume {

class SaverWindow {
 public:
  // With a preview window the saver draws into it, shows no window of its
  // own and leaves the pointer alone.
  SaverWindow(HINSTANCE instance, RegistryStore& store, std::string commandHead,
              HWND preview = nullptr);
  ~SaverWindow();
  SaverWindow(const SaverWindow&) = delete;
  SaverWindow& operator=(const SaverWindow&) = delete;

  // Runs start-up, again after a failure, at most three attempts in all.
  // False (with one line on stderr) when every attempt failed.
  bool StartUp();
  // The message loop with the frame clock, until the saver ends; its status.
  int Run();

  const SceneState& Scene() const { return scene_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(HWND window, UINT message, WPARAM w, LPARAM l);

  void RunStartUp();
  // Sizes the scene to the primary monitor (or the preview window) in
  // device pixels, making the windows the first time.
  void TakeView();
  void MakeBlackWindows(const RECT& primary);
  // The presentation surface in a DIB section the window is painted from.
  void MakeScreenSurface(int width, int height, const std::vector<std::uint32_t>& pixels);
  void ReleaseSurfaces();
  // The window the frames are drawn into.
  HWND Target() const { return preview_ != nullptr ? preview_ : window_; }
  // Copies presentation-surface rectangles to the target window.
  void Show(const std::vector<Rect16>& areas);
  void ShowAll();
  void OnFrameTick();
  void OnImageTick();
  void OnPreviewCheck();
  // The mouse rule, for a move at (x, y) in the saver window's client pixels.
  void OnPointerMove(int x, int y);
  void End(int status);

  SceneState scene_;
  RegistryStore& store_;
  HINSTANCE instance_;
  HWND preview_;
  HWND window_ = nullptr;  // ours: full screen, or message-only for a preview
  std::vector<HWND> blackWindows_;
  HCURSOR onePixelPointer_ = nullptr;
  FrameClock frameClock_;
  // The DIB section the presentation surface keeps its pixels in.
  HDC screenDC_ = nullptr;
  HBITMAP screenBitmap_ = nullptr;
  HGDIOBJ screenOld_ = nullptr;
  std::vector<Rect16> allAreas_;  // the whole view, for a full repaint
  bool flushDue_ = false;  // the settings timer runs
  bool ended_ = false;
  int status_ = 0;
};

}  // namespace vantlume
