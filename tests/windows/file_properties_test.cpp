// vantlume.scr as Windows reads the file before it runs anything in it: the
// header, the manifest (through an activation context made from the file),
// the version block (through the version API) and the icon's images
// (through the resource API). The path and the expected version come from
// the build.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "win/pictures.h"

namespace vantlume {
namespace {

const std::wstring kSaver = L"" VANTLUME_SAVER;

std::wstring Wide(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
  wide.resize(length - 1);
  return wide;
}

TEST(SaverFile, HeaderNamesWindows10GuiSubsystem) {
  std::ifstream file(kSaver.c_str(), std::ios::binary);
  ASSERT_TRUE(file) << "cannot open " << VANTLUME_SAVER;
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
  IMAGE_DOS_HEADER dos;
  ASSERT_GE(bytes.size(), sizeof dos);
  std::memcpy(&dos, bytes.data(), sizeof dos);
  ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
  IMAGE_NT_HEADERS64 nt;
  ASSERT_GE(bytes.size(), dos.e_lfanew + sizeof nt);
  std::memcpy(&nt, bytes.data() + dos.e_lfanew, sizeof nt);
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  const IMAGE_OPTIONAL_HEADER64& header = nt.OptionalHeader;
  EXPECT_EQ(header.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
  EXPECT_EQ(header.MajorSubsystemVersion, 10);
  EXPECT_EQ(header.MinorSubsystemVersion, 0);
  EXPECT_EQ(header.MajorOperatingSystemVersion, 10);
  EXPECT_EQ(header.MinorOperatingSystemVersion, 0);
}

// The manifest as the loader takes it: an activation context made from the
// file's manifest resource, asked what it says.
class SaverManifest : public ::testing::Test {
 protected:
  void SetUp() override {
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = kSaver.c_str();
    request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
    context_ = CreateActCtxW(&request);
    ASSERT_NE(context_, INVALID_HANDLE_VALUE) << "no activation context from the manifest, error "
                                              << GetLastError();
  }
  void TearDown() override {
    if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
  }
  HANDLE context_ = INVALID_HANDLE_VALUE;
};

TEST_F(SaverManifest, DeclaresPerMonitorV2Awareness) {
  wchar_t value[64] = {};
  SIZE_T written = 0;
  ASSERT_TRUE(QueryActCtxSettingsW(0, context_, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                                   L"dpiAwareness", value, std::size(value), &written));
  EXPECT_STREQ(value, L"PerMonitorV2");
}

TEST_F(SaverManifest, RunsAsInvoker) {
  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
  ASSERT_TRUE(QueryActCtxW(0, context_, nullptr, RunlevelInformationInActivationContext, &level,
                           sizeof level, nullptr));
  EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
  EXPECT_EQ(level.UiAccess, 0u);
}

TEST_F(SaverManifest, SupportsWindows10) {
  // Windows 10 and 11 share this identifier.
  const GUID windows10 = {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}};
  // The answer as Windows 10 and Wine give it; the compiler's headers still
  // describe the older element without its last field.
  struct Element {
    GUID Id;
    ACTCTX_COMPATIBILITY_ELEMENT_TYPE Type;
    ULONGLONG MaxVersionTested;
  };
  struct Compatibility {
    DWORD ElementCount;
    Element Elements[4];
  } compatibility{};
  ASSERT_TRUE(QueryActCtxW(0, context_, nullptr, CompatibilityInformationInActivationContext, &compatibility,
                           sizeof compatibility, nullptr));
  ASSERT_EQ(compatibility.ElementCount, 1u);
  EXPECT_EQ(compatibility.Elements[0].Type, ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS);
  EXPECT_TRUE(IsEqualGUID(compatibility.Elements[0].Id, windows10));
}

// The assembly the manifest depends on is the common controls' version 6,
// and comctl32.dll loads from it while the context is active.
TEST_F(SaverManifest, BringsCommonControls6) {
  std::vector<char> buffer(4096);
  std::wstring folder;
  // The whole context's answer carries its paths after it.
  ASSERT_TRUE(QueryActCtxW(0, context_, nullptr, ActivationContextDetailedInformation, buffer.data(),
                           buffer.size(), nullptr));
  const DWORD assemblies = reinterpret_cast<ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(buffer.data())->ulAssemblyCount;
  for (DWORD index = 1; index <= assemblies; ++index) {
    ASSERT_TRUE(QueryActCtxW(0, context_, &index, AssemblyDetailedInformationInActivationContext, buffer.data(),
                             buffer.size(), nullptr));
    const auto* assembly = reinterpret_cast<ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(buffer.data());
    const std::wstring identity = assembly->lpAssemblyEncodedAssemblyIdentity;
    if (identity.starts_with(L"Microsoft.Windows.Common-Controls,") &&
        identity.find(L"version=\"6.") != std::wstring::npos && assembly->lpAssemblyDirectoryName != nullptr) {
      folder = assembly->lpAssemblyDirectoryName;
    }
  }
  ASSERT_FALSE(folder.empty()) << "no dependency on the common controls 6";

  ULONG_PTR cookie = 0;
  ASSERT_TRUE(ActivateActCtx(context_, &cookie));
  HMODULE controls = LoadLibraryW(L"comctl32.dll");
  DeactivateActCtx(0, cookie);
  ASSERT_NE(controls, nullptr);
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(controls, path, MAX_PATH);
  EXPECT_NE(std::wstring(path).find(L"\\" + folder + L"\\"), std::wstring::npos) << path;
  FreeLibrary(controls);
}

// Explorer's Properties -> Details.
class SaverVersion : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(kSaver.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version block, error " << GetLastError();
    block_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(kSaver.c_str(), 0, size, block_.data()));
  }
  // The string of that name in the block's first language, or "(none)".
  std::wstring Text(const wchar_t* name) {
    struct Translation {
      WORD Language, CodePage;
    }* translations = nullptr;
    UINT bytes = 0;
    if (!VerQueryValueW(block_.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &bytes) ||
        bytes < sizeof(Translation)) {
      return L"(no translation)";
    }
    wchar_t path[128];
    swprintf(path, std::size(path), L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].Language,
             translations[0].CodePage, name);
    wchar_t* text = nullptr;
    if (!VerQueryValueW(block_.data(), path, reinterpret_cast<void**>(&text), &bytes)) return L"(none)";
    return text;
  }
  std::vector<char> block_;
};

TEST_F(SaverVersion, NumbersAreTheProjectVersion) {
  // "0.1" is 0.1.0.0: the parts not given are 0.
  WORD expected[4] = {};
  int part = 0;
  for (const char* c = VANTLUME_VERSION; *c != '\0' && part < 4; ++c) {
    if (*c == '.') {
      ++part;
    } else {
      expected[part] = static_cast<WORD>(expected[part] * 10 + (*c - '0'));
    }
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT bytes = 0;
  ASSERT_TRUE(VerQueryValueW(block_.data(), L"\\", reinterpret_cast<void**>(&fixed), &bytes));
  ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  for (const DWORD versionMs : {fixed->dwFileVersionMS, fixed->dwProductVersionMS}) {
    EXPECT_EQ(HIWORD(versionMs), expected[0]);
    EXPECT_EQ(LOWORD(versionMs), expected[1]);
  }
  for (const DWORD versionLs : {fixed->dwFileVersionLS, fixed->dwProductVersionLS}) {
    EXPECT_EQ(HIWORD(versionLs), expected[2]);
    EXPECT_EQ(LOWORD(versionLs), expected[3]);
  }
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST_F(SaverVersion, NamesProductDescriptionAndCopyright) {
  EXPECT_EQ(Text(L"ProductName"), L"Vantlume");
  EXPECT_EQ(Text(L"FileDescription"), L"Vantlume screen saver");
  EXPECT_EQ(Text(L"ProductVersion"), Wide(VANTLUME_VERSION));
  EXPECT_EQ(Text(L"FileVersion"), Wide(VANTLUME_VERSION));
  EXPECT_EQ(Text(L"LegalCopyright"), Wide(VANTLUME_COPYRIGHT));
  EXPECT_EQ(Text(L"OriginalFilename"), L"vantlume.scr");
}

// The icon: one image for each size Windows asks for, the largest as PNG.
TEST(SaverIcon, HasEachSizeAndWindowsPicksItExactly) {
  HMODULE file = LoadLibraryExW(kSaver.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(file, nullptr) << "error " << GetLastError();
  auto resource = [file](int id, LPCWSTR type) -> std::vector<std::uint8_t> {
    HRSRC found = FindResourceW(file, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) return {};
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(file, found)));
    return {data, data + SizeofResource(file, found)};
  };
  std::vector<std::uint8_t> group = resource(kProgramIcon, MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_GE(group.size(), 6u);
  // The group: reserved, type, count, then 14 bytes an image.
  const int count = group[4] | group[5] << 8;
  ASSERT_EQ(group.size(), 6u + 14u * count);

  std::set<int> sizes;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* entry = group.data() + 6 + 14 * i;
    const int size = entry[0] == 0 ? 256 : entry[0];
    const int id = entry[12] | entry[13] << 8;
    SCOPED_TRACE("the " + std::to_string(size) + " image");
    sizes.insert(size);
    EXPECT_EQ(entry[1], entry[0]) << "square";
    const std::vector<std::uint8_t> image = resource(id, MAKEINTRESOURCEW(3));  // RT_ICON
    ASSERT_GE(image.size(), 40u);
    if (size == 256) {
      ASSERT_EQ(std::memcmp(image.data(), "\x89PNG\r\n\x1a\n", 8), 0);
      // The header's width and height, big-endian.
      EXPECT_EQ(image[16 + 2] << 8 | image[16 + 3], 256);
      EXPECT_EQ(image[20 + 2] << 8 | image[20 + 3], 256);
    } else {
      BITMAPINFOHEADER header;
      std::memcpy(&header, image.data(), sizeof header);
      EXPECT_EQ(header.biWidth, size);
      EXPECT_EQ(header.biHeight, 2 * size) << "colours and mask";
      EXPECT_EQ(header.biBitCount, 32);
      ASSERT_GE(image.size(), sizeof header + 4u * size * size);
      // Rows bottom up, BGRA: the disc's middle is solid, its corners clear.
      auto alpha = [&](int x, int y) { return image[sizeof header + 4 * ((size - 1 - y) * size + x) + 3]; };
      EXPECT_EQ(alpha(size / 2, size / 2), 255);
      EXPECT_EQ(alpha(0, 0), 0);
      EXPECT_EQ(alpha(size - 1, size - 1), 0);
    }
    // What Windows chooses for this size is this very image, and it loads.
    EXPECT_EQ(LookupIconIdFromDirectoryEx(group.data(), TRUE, size, size, LR_DEFAULTCOLOR), id);
    HICON icon = CreateIconFromResourceEx(const_cast<std::uint8_t*>(image.data()), static_cast<DWORD>(image.size()),
                                          TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, size);
    EXPECT_EQ(bitmap.bmHeight, size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 256}));
  FreeLibrary(file);
}

}  // namespace
}  // namespace vantlume
