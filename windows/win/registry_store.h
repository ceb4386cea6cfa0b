#pragma once
// The settings store on Windows: text values (REG_SZ) under
// HKEY_CURRENT_USER\Software\Vantlume\Settings, the user's own, between
// what the computer's administrator set under HKEY_LOCAL_MACHINE: values
// under Software\Policies\Vantlume\Settings are enforced (they read as set,
// whatever the user stored), values under Software\Vantlume\Settings are
// defaults for the keys the user has not stored.

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "base/services.h"

namespace vantlume {

class RegistryStore final : public SettingsPort {
 public:
  // The user's key under HKEY_CURRENT_USER, the enforced and the default
  // ones under HKEY_LOCAL_MACHINE; tests name their own.
  explicit RegistryStore(std::wstring keyPath = L"Software\\Vantlume\\Settings",
                         std::wstring policyPath = L"Software\\Policies\\Vantlume\\Settings",
                         std::wstring machinePath = L"Software\\Vantlume\\Settings");
  ~RegistryStore() override;
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  // A value is text (REG_SZ, REG_EXPAND_SZ) or a number (REG_DWORD,
  // REG_QWORD), which reads as its decimal text, for every reader alike; one
  // of another type is no setting and reads as absent, the next place's
  // value or the reader's default standing in.
  std::string ReadSetting(std::string_view key, std::string_view fallback) override;
  // The registry as it is now, with what other programs wrote since this
  // run last wrote the key; a change of ours not yet in it goes first.
  std::string ReadCurrentSetting(std::string_view key, std::string_view fallback) override;
  // Keeps a changed text for Flush; one that reads so already, or one of
  // an enforced key, is not written.
  void WriteSetting(std::string_view key, std::string_view text) override;
  // The key has a setting under the policy key: what the dialog shows
  // disabled is what the saver runs. A value there that is no setting
  // enforces nothing.
  bool IsEnforced(std::string_view key) override;
  // True while changed texts wait for Flush.
  bool HasPending() const { return !pending_.empty(); }
  // Puts the changed texts into the registry, only the values of those keys;
  // a value there that is no setting is kept beside first. What cannot be
  // written stays in effect for this run and is tried again at the next
  // Flush; false then.
  bool Flush() override;

  const std::wstring& KeyPath() const { return keyPath_; }
  // The key as a person finds it in Registry Editor.
  std::wstring Place() const { return L"HKEY_CURRENT_USER\\" + keyPath_; }

 private:
  enum class Found { Absent, Text, NoSetting };
  // A value of one of the three keys, said once on stderr when it is no
  // setting or the key cannot be read.
  Found ReadValue(HKEY root, const std::wstring& path, std::string_view key, std::string& text);
  // Keeps the user's value `key` under a name no earlier copy has
  // ("elements.bad", "elements.bad2", ...) when it is no setting, before a
  // text takes its place: nothing of the user's is lost.
  LSTATUS KeepIfNoSetting(HKEY hkey, std::string_view key);
  // The user's text, or nothing when the value is absent or no setting.
  bool ReadStored(std::string_view key, std::string& text);
  // The enforced text; false when the key is not enforced.
  bool ReadEnforced(std::string_view key, std::string& text);
  // The user's text, else the computer's default, else the fallback.
  std::string ReadUserOrDefault(std::string_view key, std::string_view fallback);

  std::wstring keyPath_;
  std::wstring policyPath_;
  std::wstring machinePath_;
  // What this run wrote: read back before the registry, so a registry that
  // cannot be written still gives the changes while running.
  std::map<std::string, std::string, std::less<>> written_;
  std::map<std::string, std::string, std::less<>> pending_;
  std::set<std::string, std::less<>> reportedKeys_;  // place and key, named once each on stderr
  std::set<std::wstring, std::less<>> reportedReads_;  // keys that could not be read
  bool reportedWrite_ = false;
};

}  // namespace vantlume
