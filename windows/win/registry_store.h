#pragma once
// The per-user settings store on Windows: text values (REG_SZ) under
// HKEY_CURRENT_USER\Software\Vantlume\Settings.

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "base/services.h"

namespace vantlume {

class RegistryStore final : public SettingsPort {
 public:
  // The key under HKEY_CURRENT_USER; tests name one of their own.
  explicit RegistryStore(std::wstring keyPath = L"Software\\Vantlume\\Settings");
  ~RegistryStore() override;
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  // A value that is not text reads as absent, so the reader's default stands in.
  std::string ReadSetting(std::string_view key, std::string_view fallback) override;
  // The registry as it is now, with what other programs wrote since this
  // run last wrote the key; a change of ours not yet in it goes first.
  std::string ReadCurrentSetting(std::string_view key, std::string_view fallback) override;
  // Keeps a changed text for Flush; an unchanged one is not written.
  void WriteSetting(std::string_view key, std::string_view text) override;
  // True while changed texts wait for Flush.
  bool HasPending() const { return !pending_.empty(); }
  // Puts the changed texts into the registry. What cannot be written stays
  // in effect for this run and is tried again at the next Flush; false then.
  bool Flush() override;

  const std::wstring& KeyPath() const { return keyPath_; }
  // The key as a person finds it in Registry Editor.
  std::wstring Place() const { return L"HKEY_CURRENT_USER\\" + keyPath_; }

 private:
  // The stored text, or nothing when the value is absent or not text.
  bool ReadStored(std::string_view key, std::string& text);

  std::wstring keyPath_;
  // What this run wrote: read back before the registry, so a registry that
  // cannot be written still gives the changes while running.
  std::map<std::string, std::string, std::less<>> written_;
  std::map<std::string, std::string, std::less<>> pending_;
  std::set<std::string, std::less<>> reportedKeys_;  // named once each on stderr
  bool reportedRead_ = false;
  bool reportedWrite_ = false;
};

}  // namespace vantlume
