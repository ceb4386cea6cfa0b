// Hands the window under each screen point given (X,Y) a WM_MOUSEMOVE at
// that point, as Windows does when the pointer rests there and a window
// changes around it, and waits until that window has handled it. After each
// it prints the point and "shown", "hidden" once the window has been hidden
// (the saver has ended), "none" when no window is there, or "unanswered"
// when the window did not handle it within 30 s. What the saver made of a
// message is known the moment it returns, with no wait for its program to end.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  // Points in device pixels, as the saver places its windows.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  for (int i = 1; i < argc; ++i) {
    POINT at{};
    if (std::swscanf(argv[i], L"%ld,%ld", &at.x, &at.y) != 2) {
      std::fwprintf(stderr, L"pointer_messages: \"%ls\" is not X,Y\n", argv[i]);
      return 2;
    }
    HWND window = WindowFromPoint(at);
    const char* said = "none";
    if (window != nullptr) {
      POINT client = at;
      ScreenToClient(window, &client);
      DWORD_PTR result = 0;
      if (SendMessageTimeoutW(window, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y), SMTO_NORMAL, 30000,
                              &result) == 0) {
        said = "unanswered";
      } else {
        said = IsWindowVisible(window) ? "shown" : "hidden";
      }
    }
    std::printf("%ld,%ld %s\n", at.x, at.y, said);
    std::fflush(stdout);
  }
  return 0;
}
