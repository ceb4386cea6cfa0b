#include "win/registry_store.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "win/wide.h"

namespace vantlume {

namespace {
// Text, or a number as an administrator's tool writes one: what every reader
// takes, alike.
bool IsSetting(DWORD type, DWORD bytes) {
  return type == REG_SZ || type == REG_EXPAND_SZ || (type == REG_DWORD && bytes == sizeof(DWORD)) ||
         (type == REG_QWORD && bytes == sizeof(ULONGLONG));
}
}  // namespace

RegistryStore::RegistryStore(std::wstring keyPath, std::wstring policyPath, std::wstring machinePath)
    : keyPath_(std::move(keyPath)), policyPath_(std::move(policyPath)), machinePath_(std::move(machinePath)) {}

RegistryStore::~RegistryStore() { Flush(); }

RegistryStore::Found RegistryStore::ReadValue(HKEY root, const std::wstring& path, std::string_view key,
                                              std::string& text) {
  const wchar_t* const rootName = root == HKEY_CURRENT_USER ? L"HKCU" : L"HKLM";
  HKEY hkey = nullptr;
  const LSTATUS opened = RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, &hkey);
  if (opened != ERROR_SUCCESS) {
    // No key is an empty store; anything else is said once.
    const std::wstring place = std::wstring(rootName) + L"\\" + path;
    if (opened != ERROR_FILE_NOT_FOUND && reportedReads_.insert(place).second) {
      std::fprintf(stderr, "vantlume: cannot read the settings in the registry (%s); using the defaults\n",
                   Utf8(place).c_str());
    }
    return Found::Absent;
  }
  const std::wstring name = Wide(key);
  DWORD type = 0;
  DWORD bytes = 0;
  LSTATUS status = RegQueryValueExW(hkey, name.c_str(), nullptr, &type, nullptr, &bytes);
  std::vector<BYTE> data;
  // The value may grow between two calls: ask again with its new size.
  while (status == ERROR_SUCCESS) {
    data.assign(bytes + sizeof(wchar_t), 0);
    DWORD got = bytes;
    status = RegQueryValueExW(hkey, name.c_str(), nullptr, &type, data.data(), &got);
    if (status == ERROR_MORE_DATA) {
      status = RegQueryValueExW(hkey, name.c_str(), nullptr, &type, nullptr, &bytes);
      continue;
    }
    bytes = got;
    break;
  }
  RegCloseKey(hkey);
  if (status != ERROR_SUCCESS) return Found::Absent;
  if (!IsSetting(type, bytes)) {
    // The user's own key goes unnamed, as it always has; an administrator's is named.
    const std::string where = root == HKEY_CURRENT_USER ? "" : " (" + Utf8(rootName) + "\\" + Utf8(path) + ")";
    if (reportedKeys_.insert(where + std::string(key)).second) {
      std::fprintf(stderr,
                   "vantlume: the setting \"%.*s\" in the registry%s is neither text nor a number; it is not "
                   "used\n",
                   static_cast<int>(key.size()), key.data(), where.c_str());
    }
    return Found::NoSetting;
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    // The stored text need not end in a null; a null inside ends it.
    std::wstring_view value(reinterpret_cast<const wchar_t*>(data.data()), bytes / sizeof(wchar_t));
    value = value.substr(0, value.find(L'\0'));
    text = Utf8(value);
    return Found::Text;
  }
  // A number reads as its decimal text.
  ULONGLONG number = 0;
  std::memcpy(&number, data.data(), bytes);
  text = std::to_string(number);
  return Found::Text;
}

LSTATUS RegistryStore::KeepIfNoSetting(HKEY hkey, std::string_view key) {
  const std::wstring name = Wide(key);
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegQueryValueExW(hkey, name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
      IsSetting(type, bytes)) {
    return ERROR_SUCCESS;
  }
  std::vector<BYTE> data(bytes);
  LSTATUS status = RegQueryValueExW(hkey, name.c_str(), nullptr, &type, data.data(), &bytes);
  if (status != ERROR_SUCCESS) return status;
  for (int n = 1;; ++n) {
    const std::wstring kept = name + L".bad" + (n == 1 ? std::wstring() : std::to_wstring(n));
    if (RegQueryValueExW(hkey, kept.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) continue;
    status = RegSetValueExW(hkey, kept.c_str(), 0, type, data.data(), bytes);
    if (status == ERROR_SUCCESS) {
      std::fprintf(stderr,
                   "vantlume: the setting \"%.*s\" in the registry is neither text nor a number; it is kept as "
                   "\"%s\", and a text is written in its place\n",
                   static_cast<int>(key.size()), key.data(), Utf8(kept).c_str());
    }
    return status;
  }
}

bool RegistryStore::ReadStored(std::string_view key, std::string& text) {
  return ReadValue(HKEY_CURRENT_USER, keyPath_, key, text) == Found::Text;
}

std::string RegistryStore::ReadUserOrDefault(std::string_view key, std::string_view fallback) {
  std::string text;
  // A user's value that is not a setting is a bad value: the computer's
  // default stands in, as for one not stored.
  if (ReadStored(key, text)) return text;
  if (ReadValue(HKEY_LOCAL_MACHINE, machinePath_, key, text) == Found::Text) return text;
  return std::string(fallback);
}

bool RegistryStore::ReadEnforced(std::string_view key, std::string& text) {
  return ReadValue(HKEY_LOCAL_MACHINE, policyPath_, key, text) == Found::Text;
}

bool RegistryStore::IsEnforced(std::string_view key) {
  std::string text;
  return ReadEnforced(key, text);
}

std::string RegistryStore::ReadSetting(std::string_view key, std::string_view fallback) {
  // The administrator's value goes before anything of the user's.
  if (std::string text; ReadEnforced(key, text)) return text;
  if (const auto it = written_.find(key); it != written_.end()) return it->second;
  return ReadUserOrDefault(key, fallback);
}

std::string RegistryStore::ReadCurrentSetting(std::string_view key, std::string_view fallback) {
  Flush();
  if (std::string text; ReadEnforced(key, text)) return text;
  if (const auto it = pending_.find(key); it != pending_.end()) return it->second;
  // Later reads take the registry's text too, as the Linux store's do.
  if (const auto it = written_.find(key); it != written_.end()) written_.erase(it);
  return ReadUserOrDefault(key, fallback);
}

void RegistryStore::WriteSetting(std::string_view key, std::string_view text) {
  if (IsEnforced(key)) return;
  if (const auto it = written_.find(key); it != written_.end()) {
    if (it->second == text) return;
  } else {
    // The user's own text as it stands already needs no write. One that only
    // equals the computer's default is written: Save stores what it shows.
    std::string current;
    if (ReadStored(key, current) && current == text) return;
  }
  written_.insert_or_assign(std::string(key), std::string(text));
  pending_.insert_or_assign(std::string(key), std::string(text));
}

bool RegistryStore::Flush() {
  if (pending_.empty()) return true;
  HKEY hkey = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, 0,
                                   KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &hkey, nullptr);
  if (status == ERROR_SUCCESS) {
    for (auto it = pending_.begin(); it != pending_.end();) {
      const std::wstring name = Wide(it->first);
      const std::wstring value = Wide(it->second);
      status = KeepIfNoSetting(hkey, it->first);
      if (status != ERROR_SUCCESS) break;
      status = RegSetValueExW(hkey, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
      if (status != ERROR_SUCCESS) break;
      it = pending_.erase(it);
    }
    RegCloseKey(hkey);
  }
  if (status != ERROR_SUCCESS && !reportedWrite_) {
    // Once is enough: the saver goes on and tries again at the next change.
    reportedWrite_ = true;
    std::fprintf(stderr,
                 "vantlume: cannot write the settings to the registry (HKCU\\%s); changes are kept only while running\n",
                 Utf8(keyPath_).c_str());
  }
  return status == ERROR_SUCCESS;
}

}  // namespace vantlume
