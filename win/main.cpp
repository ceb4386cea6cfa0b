// Vantlume for Windows: the screen saver vantlume.scr.

#include <objbase.h>

#include <cstdio>

#include "win/command_line.h"
#include "win/registry_store.h"
#include "win/saver_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const std::wstring_view tail = vantlume::CommandTail(GetCommandLineW());
  const vantlume::SaverSwitch what = vantlume::ReadSwitch(tail);
  if (what.What == vantlume::SaverSwitch::Mode::End) return 0;
  if (what.What == vantlume::SaverSwitch::Mode::Configure) {
    MessageBoxW(nullptr,
                L"Vantlume has no settings dialog on Windows yet.\n\nIts settings are kept in the "
                L"registry under HKEY_CURRENT_USER\\Software\\Vantlume\\Settings.",
                L"Vantlume", MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  HWND preview = nullptr;
  if (what.What == vantlume::SaverSwitch::Mode::Preview) {
    preview = reinterpret_cast<HWND>(what.Window);
    if (!IsWindow(preview)) {
      std::fprintf(stderr, "vantlume: there is no window %llu to show the preview in\n",
                   static_cast<unsigned long long>(what.Window));
      return 1;
    }
  }

  // The scene is in device pixels on every monitor.
  if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  }
  // The picture decoder is a COM component.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int status = 1;
  {
    vantlume::RegistryStore store;
    vantlume::SaverWindow saver(instance, store, vantlume::CommandHead(tail), preview);
    if (saver.StartUp()) status = saver.Run();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}
