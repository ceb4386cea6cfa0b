#include "win/pictures.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "win/wide.h"

namespace vantlume {

namespace {
// Holds one COM interface and releases it.
template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_ != nullptr) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** put() { return &p_; }

 private:
  T* p_ = nullptr;
};

void Check(HRESULT result, const char* what) {
  if (FAILED(result)) {
    char code[16];
    std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(result));
    throw std::runtime_error(std::string(what) + " (error 0x" + code + ")");
  }
}

std::wstring PictureFolder() {
  const DWORD n = GetEnvironmentVariableW(L"VANTLUME_PICTURES", nullptr, 0);
  if (n == 0) return {};
  std::wstring folder(n, L'\0');
  folder.resize(GetEnvironmentVariableW(L"VANTLUME_PICTURES", folder.data(), n));
  return folder;
}
}  // namespace

Picture LoadPicture(int resource, const wchar_t* fileName) {
  Com<IWICImagingFactory> factory;
  Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                         IID_IWICImagingFactory, reinterpret_cast<void**>(factory.put())),
        "cannot start the picture decoder");
  Com<IWICBitmapDecoder> decoder;
  const std::wstring folder = PictureFolder();
  if (!folder.empty()) {
    const std::wstring path = folder + L"\\" + fileName;
    Check(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                             WICDecodeMetadataCacheOnDemand, decoder.put()),
          ("cannot load the picture " + Utf8(path)).c_str());
  } else {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(resource), MAKEINTRESOURCEW(10));  // RT_RCDATA
    HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
    void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) throw std::runtime_error("the program carries no picture " + Utf8(fileName));
    Com<IWICStream> stream;
    Check(factory->CreateStream(stream.put()), "cannot read a built-in picture");
    Check(stream->InitializeFromMemory(static_cast<BYTE*>(bytes), SizeofResource(nullptr, found)),
          "cannot read a built-in picture");
    Check(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                           decoder.put()),
          ("cannot decode the built-in picture " + Utf8(fileName)).c_str());
  }
  Com<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(0, frame.put()), "cannot decode a picture");
  Com<IWICBitmapSource> converted;
  Check(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGR, frame.get(), converted.put()),
        "cannot convert a picture");
  UINT width = 0;
  UINT height = 0;
  Check(converted->GetSize(&width, &height), "cannot measure a picture");
  if (width == 0 || height == 0 || width > 32767 || height > 32767) {
    throw std::runtime_error("a picture of an unusable size");
  }
  Picture picture{static_cast<int>(width), static_cast<int>(height),
                  std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  Check(converted->CopyPixels(nullptr, width * 4, width * height * 4,
                              reinterpret_cast<BYTE*>(picture.Pixels.data())),
        "cannot decode a picture");
  return picture;
}

}  // namespace vantlume
