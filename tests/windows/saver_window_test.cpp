// The saver window in this process under Wine, handed the messages Windows
// sends when the display goes off and on and the session locks (no frames
// while nobody can see them, frames again after) and as the mouse moves.

#include <gtest/gtest.h>
#include <windows.h>
#include <wtsapi32.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "win/registry_store.h"
#include "win/saver_window.h"

namespace vantlume {
namespace {

// A display's power as Windows tells it: 0 off, 1 on, 2 dimmed.
void SendDisplayState(HWND window, const GUID& which, DWORD state) {
  std::vector<unsigned char> message(offsetof(POWERBROADCAST_SETTING, Data) + sizeof state);
  auto* setting = reinterpret_cast<POWERBROADCAST_SETTING*>(message.data());
  setting->PowerSetting = which;
  setting->DataLength = sizeof state;
  std::memcpy(setting->Data, &state, sizeof state);
  SendMessageW(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(setting));
}

struct Step {
  enum { Console, Session, Lock, Unlock } what;
  DWORD state;
  bool drawing;  // afterwards
};

TEST(SaverWindowUnseen, NoFramesWhileTheDisplayIsOffOrTheSessionLocked) {
  RegistryStore store(L"Software\\Vantlume\\Tests\\SaverWindow");
  SaverWindow saver(GetModuleHandleW(nullptr), store, "/S");
  ASSERT_TRUE(saver.StartUp());
  ASSERT_TRUE(saver.Drawing());
  const Step steps[] = {
      {Step::Console, 2, true},    // dimmed: still seen
      {Step::Console, 0, false},   // off
      {Step::Session, 0, false},   // this session's too
      {Step::Console, 1, false},   // the console's on, the session's still off
      {Step::Session, 1, true},
      {Step::Lock, 0, false},
      {Step::Console, 0, false},
      {Step::Unlock, 0, false},    // unlocked with the display still off
      {Step::Console, 1, true},
  };
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(n++);
    switch (step.what) {
      case Step::Console:
        SendDisplayState(saver.Window(), GUID_CONSOLE_DISPLAY_STATE, step.state);
        break;
      case Step::Session:
        SendDisplayState(saver.Window(), GUID_SESSION_DISPLAY_STATUS, step.state);
        break;
      case Step::Lock:
        SendMessageW(saver.Window(), WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 1);
        break;
      case Step::Unlock:
        SendMessageW(saver.Window(), WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1);
        break;
    }
    EXPECT_EQ(saver.Drawing(), step.drawing);
  }
}

// Mouse moves in the window's client pixels; whether the saver ends.
struct MoveCase {
  const char* name;
  std::vector<POINT> moves;
  bool ends;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class SaverWindowMouse : public ::testing::TestWithParam<MoveCase> {};

// Only the messages sent here reach the window: the test never takes the
// ones Windows queues as the window shows under the pointer.
TEST_P(SaverWindowMouse, TheSixthMessageElsewhereEndsTheSaver) {
  RegistryStore store(L"Software\\Vantlume\\Tests\\SaverWindow");
  SaverWindow saver(GetModuleHandleW(nullptr), store, "/S");
  ASSERT_TRUE(saver.StartUp());
  for (const POINT& p : GetParam().moves) SendMessageW(saver.Window(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(saver.Drawing(), !GetParam().ends);
  EXPECT_EQ(IsWindowVisible(saver.Window()) != FALSE, !GetParam().ends);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, SaverWindowMouse,
    ::testing::Values(MoveCase{"five_anywhere", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, false},
                      MoveCase{"sixth_at_the_fifths_place", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {5, 5}}, false},
                      MoveCase{"sixth_elsewhere", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {5, 6}}, true},
                      MoveCase{"one_place_again_and_again", std::vector<POINT>(12, POINT{512, 384}), false},
                      MoveCase{"one_place_then_elsewhere",
                               {{9, 9}, {9, 9}, {9, 9}, {9, 9}, {9, 9}, {9, 9}, {10, 9}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantlume
