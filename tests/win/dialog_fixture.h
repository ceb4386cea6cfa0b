#pragma once
// Opens the real Win32 dialog in this process with a store in memory, a
// hand-driven credits clock and a recording stand-in for the shell.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win/config_dialog.h"

#include <commctrl.h>
#include <objbase.h>

namespace vantlume {

// Texts by key, and the keys in the order they were written.
class MemoryStore final : public SettingsPort {
 public:
  std::string ReadSetting(std::string_view key, std::string_view fallback) override {
    const auto it = values.find(std::string(key));
    return it != values.end() ? it->second : std::string(fallback);
  }
  void WriteSetting(std::string_view key, std::string_view text) override {
    written.emplace_back(key);
    values[std::string(key)] = std::string(text);
  }
  std::map<std::string, std::string> values;
  std::vector<std::string> written;
};

// Ticks only when the test says so.
class ManualClock final : public CreditsClock {
 public:
  void Start(HWND) override {
    running_ = true;
    ++starts;
  }
  void Stop() override { running_ = false; }
  bool IsRunning() const override { return running_; }
  // One tick as the monitor would deliver it; false (and nothing) when stopped.
  bool Fire() {
    if (!running_) return false;
    Tick();
    return true;
  }
  int starts = 0;

 private:
  bool running_ = false;
};

// Delivers what is waiting in this thread's queue.
inline void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

inline std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

inline std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += c < 128 ? char(c) : '?';
  return narrow;
}

class DialogTest : public ::testing::Test {
 protected:
  // The pictures are decoded by a COM component.
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override {
    dialog.reset();
    Pump();
  }

  // A page that Open's stand-in hands out; empty: none can be made.
  void Open(std::wstring page = L"C:\\pages\\en_instructions.htm") {
    dialog.reset();
    auto manual = std::make_unique<ManualClock>();
    clock = manual.get();
    DialogServices services{
        std::move(manual),
        [this](HWND owner, const std::wstring& target) {
          opened.push_back(target);
          openedOwners.push_back(owner);
        },
        [this, page]() -> std::optional<std::wstring> {
          ++pagesMade;
          if (page.empty()) return std::nullopt;
          return page;
        }};
    dialog = std::make_unique<frmConfig>(store, std::move(services));
    ASSERT_TRUE(dialog->Create(nullptr));
    Pump();
  }

  HWND Item(int id) const {
    if (id == control::credits) return GetDlgItem(Item(control::Picture1), id);
    return GetDlgItem(dialog->Window(), id);
  }

  // A control's rectangle in its parent's client area, or in its frame's
  // area for the controls that lie in one.
  RECT RectIn(int id, int frame) const {
    HWND item = Item(id);
    RECT r;
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, GetParent(item), reinterpret_cast<POINT*>(&r), 2);
    if (frame != 0) {
      const RECT f = RectIn(frame, 0);
      OffsetRect(&r, -f.left, -f.top);
    }
    return r;
  }

  // The text the dialog's tooltip control holds for a control, or with
  // `whileDisabled` for its area of the window.
  std::wstring TooltipOf(int id, bool whileDisabled = false) const {
    HWND tips = nullptr;
    while ((tips = FindWindowExW(nullptr, tips, TOOLTIPS_CLASSW, nullptr)) != nullptr) {
      if (GetWindow(tips, GW_OWNER) == dialog->Window()) break;
    }
    if (tips == nullptr) return L"(no tooltips)";
    wchar_t text[1024] = {};
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = dialog->Window();
    tool.uId = whileDisabled ? UINT_PTR(id) : reinterpret_cast<UINT_PTR>(Item(id));
    tool.lpszText = text;
    if (!SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) return L"";
    tool.lpszText = text;
    SendMessageW(tips, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
    return text;
  }

  // A click as the button itself takes it.
  void Click(int id) {
    SendMessageW(Item(id), BM_CLICK, 0, 0);
    Pump();
  }

  // A press and release of the left button in the middle of a picture.
  void ClickPicture(int id) {
    HWND picture = Item(id);
    RECT r;
    GetClientRect(picture, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    SendMessageW(picture, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(picture, WM_LBUTTONUP, 0, at);
    Pump();
  }

  bool Checked(int id) const { return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  int Position(int id) const { return int(SendMessageW(Item(id), TBM_GETPOS, 0, 0)); }

  MemoryStore store;
  std::unique_ptr<frmConfig> dialog;
  ManualClock* clock = nullptr;
  std::vector<std::wstring> opened;
  std::vector<HWND> openedOwners;
  int pagesMade = 0;
};

}  // namespace vantlume
