// The banner and the support button hand their targets to the shell and
// leave the dialog as it was; the instructions page the program carries;
// the modal loop with its owner; twips to pixels.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dialog_fixture.h"

namespace vantlume {
namespace {

// Every state a user could see or Save could write.
std::string DialogState(ConfigDialog& d) {
  std::string state = d.Rules().ChosenGravity + "|" + d.Rules().ChosenEdge + "|" +
                      std::to_string(d.Rules().CreditsOffset) +
                      "|" + std::to_string(IsWindowVisible(d.Window()));
  for (HWND w = GetWindow(d.Window(), GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    state += "|" + std::to_string(GetDlgCtrlID(w)) + ":" + std::to_string(IsWindowEnabled(w)) +
             std::to_string(SendMessageW(w, BM_GETCHECK, 0, 0)) +
             std::to_string(SendMessageW(w, TBM_GETPOS, 0, 0)) + Utf8(TextOf(w));
  }
  return state;
}

TEST_F(DialogTest, BannerAndSupportOpenTheirTargetsAndChangeNothingElse) {
  store.values = {{"gravity", "zero"}, {"edge", "bounce"}, {"speed", "7.5"}, {"preset", "2"}};
  ASSERT_NO_FATAL_FAILURE(Open());
  const std::string before = DialogState(*dialog);
  ClickPicture(Control::Picture2);
  Click(Control::Command3);
  EXPECT_EQ(opened, (std::vector<std::wstring>{L"" VANTLUME_WEB_ADDRESS,
                                               L"mailto:" VANTLUME_SUPPORT_MAILBOX "?subject=Screensaver"}));
  EXPECT_EQ(openedOwners, (std::vector<HWND>{dialog->Window(), dialog->Window()}));
  EXPECT_EQ(DialogState(*dialog), before);
  EXPECT_EQ(dialog->Result(), ConfigDialog::Outcome::Open);
  EXPECT_TRUE(store.written.empty());
}

std::string FileBytes(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class InstructionsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    folder = std::wstring(temp) + L"vantlume-page-test-" + std::to_wstring(GetCurrentProcessId());
  }
  void TearDown() override {
    DeleteFileW((folder + L"\\en_instructions.htm").c_str());
    RemoveDirectoryW(folder.c_str());
  }
  std::wstring folder;
};

TEST_F(InstructionsPage, IsWrittenFromInsideTheProgramIntoItsFolder) {
  // Zone Z: is the machine's root under Wine.
  const std::string source = FileBytes(L"Z:" VANTLUME_SOURCE_DIR "/assets/en_instructions.htm");
  ASSERT_FALSE(source.empty());
  // Twice: the second run writes over what the first left.
  for (int run = 0; run < 2; ++run) {
    const std::optional<std::wstring> page = WriteInstructionsPage(GetModuleHandleW(nullptr), folder);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(*page, folder + L"\\en_instructions.htm");
    EXPECT_EQ(FileBytes(*page), source);
  }
  EXPECT_EQ(InstructionsFolder().substr(InstructionsFolder().size() - 9), L"\\Vantlume");
}

TEST_F(InstructionsPage, AFolderThatCannotBeMadeGivesNothingAndOneLine) {
  // A file where the folder should be.
  std::ofstream(std::filesystem::path(folder), std::ios::binary) << "x";
  ::testing::internal::CaptureStderr();
  const std::optional<std::wstring> page = WriteInstructionsPage(GetModuleHandleW(nullptr), folder);
  const std::string said = ::testing::internal::GetCapturedStderr();
  DeleteFileW(folder.c_str());
  EXPECT_FALSE(page.has_value());
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("instructions page"), std::string::npos) << said;
}

// A window that plays the user from inside the dialog's own message loop,
// and owns the dialog as a control panel would.
class Actor {
 public:
  explicit Actor(std::function<void(HWND dialog)> act) : act_(std::move(act)) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = &Actor::Proc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"VantlumeTestActor";
    RegisterClassW(&cls);
    window = CreateWindowExW(0, L"VantlumeTestActor", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                             nullptr, nullptr, cls.hInstance, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetTimer(window, 1, 50, nullptr);
  }
  ~Actor() { DestroyWindow(window); }
  HWND window = nullptr;
  bool ownerWasDisabled = false;
  int acts = 0;

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Actor*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (m == WM_TIMER && self != nullptr) {
      HWND dialog = FindWindowW(L"VantlumeConfiguration", L"Configuration");
      if (dialog != nullptr && IsWindowVisible(dialog) && self->acts == 0) {
        ++self->acts;
        self->ownerWasDisabled = !IsWindowEnabled(w);
        self->act_(dialog);
      }
      return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
  }
  std::function<void(HWND)> act_;
};

// A key as the keyboard delivers it, to the control with the focus.
template <UINT Key>
void PressKey(HWND dialog) {
  HWND focus = GetFocus();
  PostMessageW(focus != nullptr ? focus : dialog, WM_KEYDOWN, Key, 0x00010001);
}

struct ModalCase {
  const char* name;
  void (*act)(HWND dialog);
  bool saved;
};

void PrintTo(const ModalCase& c, std::ostream* os) { *os << c.name; }

class Modal : public ::testing::TestWithParam<ModalCase> {};

TEST_P(Modal, ShowConfigurationWaitsForTheUserAndGivesTheOwnerBack) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  MemoryStore store;
  Actor actor(GetParam().act);
  DialogServices services = DefaultDialogServices(L"HKEY_CURRENT_USER\\Software\\Vantlume-tests");
  services.open = [](HWND, const std::wstring&) {};
  const bool saved = ShowConfiguration(store, actor.window, std::move(services));
  EXPECT_EQ(actor.acts, 1);
  EXPECT_TRUE(actor.ownerWasDisabled);
  EXPECT_TRUE(IsWindowEnabled(actor.window));
  EXPECT_EQ(saved, GetParam().saved);
  EXPECT_EQ(store.written.size(), saved ? 9u : 0u);
  EXPECT_EQ(FindWindowW(L"VantlumeConfiguration", nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Modal,
    ::testing::Values(
        ModalCase{"Save",
                  [](HWND d) { PostMessageW(GetDlgItem(d, ControlId(Control::Command1)), BM_CLICK, 0, 0); }, true},
        ModalCase{"Cancel",
                  [](HWND d) { PostMessageW(GetDlgItem(d, ControlId(Control::Command2)), BM_CLICK, 0, 0); }, false},
        ModalCase{"Escape", &PressKey<VK_ESCAPE>, false},
        ModalCase{"Enter", &PressKey<VK_RETURN>, true},
        ModalCase{"Close", [](HWND d) { PostMessageW(d, WM_CLOSE, 0, 0); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantlume
