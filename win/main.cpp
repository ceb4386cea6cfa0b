// Vantlume for Windows: the screen saver vantlume.scr.

#include <objbase.h>

#include <cstdio>

#include "win/command_line.h"
#include "win/config_dialog.h"
#include "win/registry_store.h"
#include "win/saver_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const std::wstring_view tail = vantlume::CommandTail(GetCommandLineW());
  const vantlume::SaverSwitch what = vantlume::ReadSwitch(tail);
  if (what.What == vantlume::SaverSwitch::Mode::End) return 0;
  HWND preview = nullptr;
  if (what.What == vantlume::SaverSwitch::Mode::Preview) {
    preview = reinterpret_cast<HWND>(what.Window);
    if (!IsWindow(preview)) {
      std::fprintf(stderr, "vantlume: there is no window %llu to show the preview in\n",
                   static_cast<unsigned long long>(what.Window));
      return 1;
    }
  }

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
    // The settings first; after Save the saver runs with them, as after /s.
    bool run = true;
    if (what.What == vantlume::SaverSwitch::Mode::Configure) {
      HWND owner = reinterpret_cast<HWND>(what.Window);
      run = vantlume::ShowConfiguration(store, IsWindow(owner) ? owner : nullptr);
      store.Flush();
      status = 0;
    }
    if (run) {
      vantlume::SaverWindow saver(instance, store, vantlume::CommandHead(tail), preview);
      status = saver.StartUp() ? saver.Run() : 1;
    }
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}
