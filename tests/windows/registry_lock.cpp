// Takes from every account the right to change a registry key under
// HKEY_CURRENT_USER (made when missing), or gives it back: a key the user
// may not change, as an administrator's policy leaves it. Wine keeps the
// rights only while its server runs: the caller keeps it running meanwhile.
// Usage: registry_lock lock|unlock KEY

#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3 || (std::wcscmp(argv[1], L"lock") != 0 && std::wcscmp(argv[1], L"unlock") != 0)) {
    std::fprintf(stderr, "usage: registry_lock lock|unlock KEY\n");
    return 2;
  }
  // Everyone reads it; unlocked, everyone may do anything with it.
  const bool lock = std::wcscmp(argv[1], L"lock") == 0;
  PSECURITY_DESCRIPTOR rights = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(lock ? L"D:P(A;;KR;;;WD)" : L"D:P(A;;KA;;;WD)",
                                                            SDDL_REVISION_1, &rights, nullptr)) {
    std::fprintf(stderr, "registry_lock: bad rights (error %lu)\n", GetLastError());
    return 1;
  }
  HKEY key = nullptr;
  LSTATUS status =
      RegCreateKeyExW(HKEY_CURRENT_USER, argv[2], 0, nullptr, 0, WRITE_DAC, nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, rights);
    RegCloseKey(key);
  }
  LocalFree(rights);
  if (status != ERROR_SUCCESS) {
    std::fprintf(stderr, "registry_lock: cannot set the rights of HKCU\\%ls (error %ld)\n", argv[2], status);
    return 1;
  }
  return 0;
}
