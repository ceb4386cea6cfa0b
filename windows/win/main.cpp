// Vantlume for Windows: the screen saver vantlume.scr.

#include <objbase.h>

#include <cstdio>
#include <memory>

#include "rules/switch.h"
#include "settings/overlay.h"
#include "win/command_line.h"
#include "win/config_dialog.h"
#include "win/registry_store.h"
#include "win/saver_window.h"
#include "win/wide.h"

namespace {

// The program's steps on Windows: the dialog owned by the window named
// with "/c", the saver full screen or in the preview window of "/p", and
// its message loop.
struct WinProgram final : vantlume::ProgramPort {
  WinProgram(HINSTANCE instance, vantlume::RegistryStore& store, std::string head)
      : instance(instance), store(store), head(std::move(head)) {}

  bool Configure(std::uintptr_t owner) override {
    HWND window = reinterpret_cast<HWND>(owner);
    return vantlume::ShowConfiguration(store, IsWindow(window) ? window : nullptr,
                                       vantlume::DefaultDialogServices(store.Place()));
  }
  bool StartSaver(std::uintptr_t preview) override {
    HWND window = reinterpret_cast<HWND>(preview);
    if (window != nullptr && !IsWindow(window)) {
      std::fprintf(stderr, "vantlume: there is no window %llu to show the preview in\n",
                   static_cast<unsigned long long>(preview));
      return false;
    }
    saver = std::make_unique<vantlume::SaverWindow>(instance, store, head, window);
    // A preview shows the stored settings and changes none: what it would
    // write (the adaptive count) stays in memory, so opening Screen Saver
    // Settings does not change the count the full-screen saver starts with.
    if (window != nullptr) saver->ReadSettingsFrom(previewSettings);
    return saver->StartUp();
  }
  int Run() override { return saver->Run(); }

  HINSTANCE instance;
  vantlume::RegistryStore& store;
  vantlume::SettingsOverlay previewSettings{store, {}};
  std::string head;
  std::unique_ptr<vantlume::SaverWindow> saver;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const std::string tail = vantlume::Utf8(vantlume::CommandTail(GetCommandLineW()));
  const vantlume::SaverSwitch what = vantlume::ReadSwitch(tail);
  if (what.What == vantlume::SaverSwitch::Mode::End) return 0;

  // The scene is in device pixels on every monitor, and the settings dialog
  // has its twips converted at its monitor's DPI.
  if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  }
  // The picture decoder is a COM component, and the shell wants COM too.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  int status = 1;
  {
    vantlume::RegistryStore store;
    WinProgram program(instance, store, vantlume::CommandHead(tail));
    status = vantlume::RunSwitch(what, program);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}
