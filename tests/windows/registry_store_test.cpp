// The settings store on the registry of the Wine prefix the tests run in,
// under a key of the tests' own.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "scene_fixture.h"
#include "settings/readers.h"
#include "win/registry_store.h"

namespace vantlume {
namespace {

constexpr wchar_t kTestKey[] = L"Software\\Vantlume-tests\\Settings";
// The administrator's keys, under HKEY_LOCAL_MACHINE.
constexpr wchar_t kPolicyKey[] = L"Software\\Vantlume-tests\\Policies\\Settings";
constexpr wchar_t kMachineKey[] = L"Software\\Vantlume-tests\\Settings";

class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { TearDown(); }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Vantlume-tests");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Vantlume-tests");
  }

  static void PutIn(HKEY root, const wchar_t* path, const wchar_t* name, DWORD type, const void* data,
                    DWORD bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static void PutTextIn(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text) {
    PutIn(root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  static void Put(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
    PutIn(HKEY_CURRENT_USER, kTestKey, name, type, data, bytes);
  }
  static void PutText(const wchar_t* name, const std::wstring& text) {
    PutTextIn(HKEY_CURRENT_USER, kTestKey, name, text);
  }
  // The text in the registry itself, or "(none)".
  static std::wstring Stored(const wchar_t* name) {
    wchar_t buffer[256];
    DWORD bytes = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, kTestKey, name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
        ERROR_SUCCESS) {
      return L"(none)";
    }
    return buffer;
  }
  // Runs Windows' own reg.exe on the tests' key, as another program that
  // changes the settings meanwhile; true when it did.
  static bool OtherProgram(const std::wstring& arguments) {
    std::wstring command = L"reg.exe " + arguments;
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &start, &process)) {
      return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status == 0;
  }
};

// Text and numbers are settings; values of other types are none.
TEST_F(RegistryStoreTest, TextAndNumbersReadAsTextOtherValuesAsAbsent) {
  const DWORD number = 5;
  Put(L"preset", REG_DWORD, &number, sizeof number);
  const ULONGLONG large = 4294967296ULL;
  Put(L"kaleido", REG_QWORD, &large, sizeof large);
  const wchar_t expandable[] = L"%TEMP%";
  Put(L"gravity", REG_EXPAND_SZ, expandable, sizeof expandable);
  const BYTE bytes[] = {'1', '2'};
  Put(L"elements", REG_BINARY, bytes, sizeof bytes);
  Put(L"bounce", REG_DWORD, bytes, sizeof bytes);  // too short for one
  const wchar_t list[] = L"a\0b\0";
  Put(L"adaptive", REG_MULTI_SZ, list, sizeof list);
  PutText(L"edge", L"bounce");
  // Written without its closing null.
  Put(L"speed", REG_SZ, L"20.5", 4 * sizeof(wchar_t));

  RegistryStore store(kTestKey);
  struct Case {
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"preset", "5"},       {"kaleido", "4294967296"}, {"gravity", "%TEMP%"},     {"elements", "default"},
      {"bounce", "default"}, {"adaptive", "default"},   {"edge", "bounce"},        {"speed", "20.5"},
      {"gravstrngth", "default"},  // absent
  };
  for (const Case& c : cases) EXPECT_EQ(store.ReadSetting(c.key, "default"), c.expected) << c.key;
}

TEST_F(RegistryStoreTest, TextThatIsNoNumberGivesTheReadersDefaults) {
  PutText(L"gravstrngth", L"strong");
  PutText(L"elements", L"");
  PutText(L"speed", L"fast");
  const BYTE bytes[] = {'3'};
  Put(L"preset", REG_BINARY, bytes, sizeof bytes);
  RegistryStore store(kTestKey);
  SceneState scene;
  scene.Settings = &store;
  LoadSettings(scene);
  EXPECT_EQ(scene.GravStrength, 50);
  EXPECT_EQ(scene.ElementCount, 80);
  EXPECT_EQ(scene.SpeedLimit, 50);
  EXPECT_EQ(scene.Preset, 0);
}

// What an administrator sets: enforced values over anything of the user's
// (one that is no setting enforces nothing), defaults where the user stored
// none (or stored a value that is no setting).
TEST_F(RegistryStoreTest, EnforcedValuesWinAndDefaultsFillWhatTheUserHasNotStored) {
  const DWORD number = 5;
  const BYTE bytes[] = {'7'};
  PutTextIn(HKEY_LOCAL_MACHINE, kPolicyKey, L"gravity", L"zero");
  PutIn(HKEY_LOCAL_MACHINE, kPolicyKey, L"elements", REG_DWORD, &number, sizeof number);
  PutIn(HKEY_LOCAL_MACHINE, kPolicyKey, L"preset", REG_BINARY, bytes, sizeof bytes);
  PutTextIn(HKEY_LOCAL_MACHINE, kMachineKey, L"speed", L"12.5");
  PutTextIn(HKEY_LOCAL_MACHINE, kMachineKey, L"edge", L"bounce");
  PutTextIn(HKEY_LOCAL_MACHINE, kMachineKey, L"adaptive", L"1");
  PutIn(HKEY_LOCAL_MACHINE, kMachineKey, L"kaleido", REG_BINARY, bytes, sizeof bytes);
  PutText(L"gravity", L"flock");
  PutText(L"elements", L"60");
  PutText(L"speed", L"30");
  PutText(L"preset", L"2");
  Put(L"adaptive", REG_BINARY, bytes, sizeof bytes);

  RegistryStore store(kTestKey, kPolicyKey, kMachineKey);
  struct Case {
    const char* key;
    const char* expected;
    bool enforced;
  };
  const Case cases[] = {
      {"gravity", "zero", true},      // enforced over the user's
      {"elements", "5", true},        // enforced, a number
      {"preset", "2", false},         // no setting where enforced: the user's
      {"speed", "30", false},         // the user's over the computer's default
      {"edge", "bounce", false},      // the computer's default, nothing stored
      {"adaptive", "1", false},       // the computer's default, the user's no setting
      {"kaleido", "default", false},  // the computer's default no setting
      {"bounce", "default", false},   // stored nowhere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(store.ReadSetting(c.key, "default"), c.expected);
    EXPECT_EQ(store.ReadCurrentSetting(c.key, "default"), c.expected);
    EXPECT_EQ(store.IsEnforced(c.key), c.enforced);
  }

  // The saver's own writes and Save's: an enforced key's go nowhere.
  store.WriteSetting("gravity", "norm");
  store.WriteSetting("elements", "90");
  EXPECT_FALSE(store.HasPending());
  // One the user never stored is theirs once written, even the computer's
  // default: Save stores what the dialog shows.
  store.WriteSetting("edge", "bounce");
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(Stored(L"edge"), L"bounce");
  store.WriteSetting("edge", "warp");
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(Stored(L"gravity"), L"flock");
  EXPECT_EQ(Stored(L"elements"), L"60");
  EXPECT_EQ(Stored(L"edge"), L"warp");
  EXPECT_EQ(store.ReadSetting("gravity", "default"), "zero");
  EXPECT_EQ(store.ReadSetting("edge", "default"), "warp");

  // Through the readers, as the saver loads its scene.
  SceneState scene;
  scene.Settings = &store;
  LoadSettings(scene);
  EXPECT_EQ(scene.ElementCount, 5) << "the enforced number";
  EXPECT_EQ(scene.SpeedLimit, 30);
}

TEST_F(RegistryStoreTest, ChangedTextsReachTheRegistryAtFlushOnly) {
  PutText(L"elements", L"50");
  RegistryStore store(kTestKey);
  store.WriteSetting("elements", "50");
  EXPECT_FALSE(store.HasPending()) << "an unchanged text is not written";

  store.WriteSetting("elements", "51");
  store.WriteSetting("adaptive", "1");
  EXPECT_TRUE(store.HasPending());
  EXPECT_EQ(Stored(L"elements"), L"50");
  EXPECT_EQ(store.ReadSetting("elements", "0"), "51") << "the run sees its own change at once";

  store.Flush();
  EXPECT_FALSE(store.HasPending());
  EXPECT_EQ(Stored(L"elements"), L"51");
  EXPECT_EQ(Stored(L"adaptive"), L"1");

  store.WriteSetting("elements", "51");
  EXPECT_FALSE(store.HasPending());
}

// What another program did meanwhile is no reason to skip a write: a value
// it changed or made of another type, the key it deleted. (Each value stands
// apart: one of another type is replaced only when that key is written.)
TEST_F(RegistryStoreTest, AWriteReachesTheRegistryWhateverItTookMeanwhile) {
  PutText(L"elements", L"50");
  PutText(L"gravity", L"zero");
  RegistryStore store(kTestKey);
  ASSERT_EQ(ReadElementCount(store, 125), 50);
  ASSERT_TRUE(OtherProgram(L"add HKCU\\Software\\Vantlume-tests\\Settings /v elements /t REG_SZ /d 150 /f"));
  store.WriteSetting("elements", "50");
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(Stored(L"elements"), L"50");

  ASSERT_TRUE(OtherProgram(L"add HKCU\\Software\\Vantlume-tests\\Settings /v gravity /t REG_DWORD /d 3 /f"));
  store.WriteSetting("gravity", "zero");
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(Stored(L"gravity"), L"zero");

  ASSERT_TRUE(OtherProgram(L"delete HKCU\\Software\\Vantlume-tests\\Settings /f"));
  store.WriteSetting("preset", "2");
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(Stored(L"preset"), L"2");
}

// A write changes the values of its keys only: the user's other values and
// keys stay, a number the user stored as one stays one while it reads as
// what is written, and a value that is no setting is kept beside, under a
// name no earlier copy has, before a text takes its place.
TEST_F(RegistryStoreTest, AWriteKeepsEverythingOfTheUsersButTheTextsItWrites) {
  const BYTE bytes[] = {'1', '2'};
  const DWORD five = 5;
  Put(L"elements", REG_BINARY, bytes, sizeof bytes);
  PutText(L"elements.bad", L"kept before");
  Put(L"preset", REG_DWORD, &five, sizeof five);
  Put(L"speed", REG_DWORD, &five, sizeof five);
  PutText(L"mine", L"a value of my own");
  PutIn(HKEY_CURRENT_USER, (std::wstring(kTestKey) + L"\\Mine").c_str(), L"x", REG_SZ, L"1", 2 * sizeof(wchar_t));
  {
    RegistryStore store(kTestKey);
    for (const auto& [key, text] : {std::pair{"elements", "9"}, {"preset", "5"}, {"speed", "20.5"}}) {
      store.WriteSetting(key, text);
    }
    EXPECT_TRUE(store.Flush());
  }
  const auto raw = [](const wchar_t* name) {
    BYTE data[64] = {};
    DWORD type = 0;
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, kTestKey, name, RRF_RT_ANY, &type, data, &size) != ERROR_SUCCESS) {
      return std::make_pair(DWORD(0), std::string("(none)"));
    }
    return std::make_pair(type, std::string(reinterpret_cast<const char*>(data), size));
  };
  EXPECT_EQ(Stored(L"elements"), L"9");
  EXPECT_EQ(raw(L"elements.bad2"), std::make_pair(DWORD(REG_BINARY), std::string("12")));
  EXPECT_EQ(Stored(L"elements.bad"), L"kept before");
  EXPECT_EQ(raw(L"preset"), std::make_pair(DWORD(REG_DWORD), std::string("\5\0\0\0", 4))) << "a number kept";
  EXPECT_EQ(Stored(L"speed"), L"20.5");
  EXPECT_EQ(Stored(L"mine"), L"a value of my own");
  wchar_t x[8];
  DWORD size = sizeof x;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, (std::wstring(kTestKey) + L"\\Mine").c_str(), L"x", RRF_RT_REG_SZ,
                         nullptr, x, &size),
            ERROR_SUCCESS);
}

TEST_F(RegistryStoreTest, TheEndWritesWhatIsPending) {
  {
    RegistryStore store(kTestKey);
    store.WriteSetting("elements", "200");
  }
  EXPECT_EQ(Stored(L"elements"), L"200");
}

TEST_F(RegistryStoreTest, ARegistryThatCannotBeWrittenKeepsTheChangesWhileRunning) {
  // A key name longer than the registry allows cannot be made.
  const std::wstring unwritable = L"Software\\Vantlume-tests\\" + std::wstring(300, L'x');
  RegistryStore store(unwritable);
  store.WriteSetting("elements", "42");
  store.Flush();
  EXPECT_TRUE(store.HasPending()) << "tried again at the next flush";
  EXPECT_EQ(store.ReadSetting("elements", "80"), "42");
  EXPECT_EQ(store.ReadSetting("preset", "0"), "0");
}

// A burst's count comes from the registry as it is when the burst starts:
// what another program stored meanwhile (the dialog's Save), or this run's
// own change first.
TEST_F(RegistryStoreTest, FireworksTakesEachBurstsCountFromTheRegistryAsItIsThen) {
  PutText(L"elements", L"10");
  RegistryStore store(kTestKey);
  test::SceneFixture f(320, 240);
  f.s.Settings = &store;
  StepFireworks(f.s);
  ASSERT_EQ(f.s.ElementCount, 10);
  const std::wstring key = L"HKCU\\Software\\Vantlume-tests\\Settings /v elements /f";
  struct Round {
    const char* what;
    std::wstring otherProgram;  // reg.exe's arguments, or none: this run writes
    int count;                  // at the next burst
  };
  const Round rounds[] = {
      {"another program stores 150", L"add " + key + L" /t REG_SZ /d 150", 150},
      {"this run writes 30", L"", 30},
      {"another program stores 7 after this run's write", L"add " + key + L" /t REG_SZ /d 7", 7},
      {"another program takes it away", L"delete " + key, 125},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.what);
    const int before = f.s.ElementCount;
    if (round.otherProgram.empty()) {
      store.WriteSetting("elements", "30");
    } else {
      ASSERT_TRUE(OtherProgram(round.otherProgram));
    }
    // The burst under way keeps its count to its end.
    for (int frames = 0; f.s.SceneReady == 1 && frames < 1000; ++frames) {
      StepFireworks(f.s);
      ASSERT_EQ(f.s.ElementCount, before);
    }
    ASSERT_EQ(f.s.SceneReady, 0);
    StepFireworks(f.s);
    EXPECT_EQ(f.s.ElementCount, round.count);
  }
}

}  // namespace
}  // namespace vantlume
