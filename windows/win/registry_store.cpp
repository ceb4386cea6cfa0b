#include "win/registry_store.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "win/wide.h"

namespace vantlume {

RegistryStore::RegistryStore(std::wstring keyPath) : keyPath_(std::move(keyPath)) {}

RegistryStore::~RegistryStore() { Flush(); }

bool RegistryStore::ReadStored(std::string_view key, std::string& text) {
  HKEY hkey = nullptr;
  const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, KEY_QUERY_VALUE, &hkey);
  if (opened != ERROR_SUCCESS) {
    // No key yet is an empty store; anything else is said once.
    if (opened != ERROR_FILE_NOT_FOUND && !reportedRead_) {
      reportedRead_ = true;
      std::fprintf(stderr, "vantlume: cannot read the settings in the registry (HKCU\\%s); using the defaults\n",
                   Utf8(keyPath_).c_str());
    }
    return false;
  }
  const std::wstring name = Wide(key);
  DWORD type = 0;
  DWORD bytes = 0;
  LSTATUS status = RegQueryValueExW(hkey, name.c_str(), nullptr, &type, nullptr, &bytes);
  std::vector<wchar_t> buffer;
  // The value may grow between the two calls: ask again with its new size.
  while (status == ERROR_SUCCESS && type == REG_SZ) {
    buffer.assign(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    status = RegQueryValueExW(hkey, name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(buffer.data()), &got);
    if (status == ERROR_MORE_DATA) {
      status = RegQueryValueExW(hkey, name.c_str(), nullptr, &type, nullptr, &bytes);
      continue;
    }
    bytes = got;
    break;
  }
  RegCloseKey(hkey);
  if (status != ERROR_SUCCESS) return false;
  if (type != REG_SZ) {
    if (reportedKeys_.insert(std::string(key)).second) {
      std::fprintf(stderr, "vantlume: the setting \"%.*s\" in the registry is not text; using its default\n",
                   static_cast<int>(key.size()), key.data());
    }
    return false;
  }
  // The stored text need not end in a null; a null inside ends it.
  std::wstring_view value(buffer.data(), bytes / sizeof(wchar_t));
  value = value.substr(0, value.find(L'\0'));
  text = Utf8(value);
  return true;
}

std::string RegistryStore::ReadSetting(std::string_view key, std::string_view fallback) {
  if (const auto it = written_.find(key); it != written_.end()) return it->second;
  std::string text;
  if (!ReadStored(key, text)) return std::string(fallback);
  return text;
}

std::string RegistryStore::ReadCurrentSetting(std::string_view key, std::string_view fallback) {
  Flush();
  if (const auto it = pending_.find(key); it != pending_.end()) return it->second;
  // Later reads take the registry's text too, as the Linux store's do.
  if (const auto it = written_.find(key); it != written_.end()) written_.erase(it);
  std::string text;
  if (!ReadStored(key, text)) return std::string(fallback);
  return text;
}

void RegistryStore::WriteSetting(std::string_view key, std::string_view text) {
  if (const auto it = written_.find(key); it != written_.end()) {
    if (it->second == text) return;
  } else {
    std::string stored;
    if (ReadStored(key, stored) && stored == text) return;
  }
  written_.insert_or_assign(std::string(key), std::string(text));
  pending_.insert_or_assign(std::string(key), std::string(text));
}

bool RegistryStore::Flush() {
  if (pending_.empty()) return true;
  HKEY hkey = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                   nullptr, &hkey, nullptr);
  if (status == ERROR_SUCCESS) {
    for (auto it = pending_.begin(); it != pending_.end();) {
      const std::wstring name = Wide(it->first);
      const std::wstring value = Wide(it->second);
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
