// A stand-in for the Screen Saver Settings' preview: a plain 320 x 240
// window at (100, 100) whose handle goes to stdout, as the number a saver
// gets after /p. When the file named by the first argument appears, the
// window is destroyed; the program itself stays until the second file
// appears (or a minute has passed), so the window goes and not the process.

#include <windows.h>

#include <cstdio>

namespace {

bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    // Grey, which no frame of the saver shows over a whole window.
    FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: preview_host CLOSE-WINDOW-FILE QUIT-FILE\n");
    return 2;
  }
  WNDCLASSW hostClass{};
  hostClass.lpfnWndProc = HostProc;
  hostClass.hInstance = GetModuleHandleW(nullptr);
  hostClass.lpszClassName = L"VantlumePreviewHost";
  RegisterClassW(&hostClass);
  HWND window = CreateWindowExW(0, hostClass.lpszClassName, L"Preview host", WS_POPUP | WS_VISIBLE, 100,
                                100, 320, 240, nullptr, nullptr, hostClass.hInstance, nullptr);
  if (window == nullptr) return 1;
  std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
  std::fflush(stdout);

  for (int waited = 0; waited < 60000 && !Exists(argv[2]); waited += 50) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    if (window != nullptr && Exists(argv[1])) {
      DestroyWindow(window);
      window = nullptr;
    }
    Sleep(50);
  }
  return 0;
}
