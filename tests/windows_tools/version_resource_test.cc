// The version resources of the shipped Windows binaries, read back through
// the API that Explorer's Properties dialog uses.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct ShippedBinary {
  const char* path;
  const wchar_t* originalName;
  DWORD fileType;
};

// KELDA_DLL_PATH must be defined by the build, while the program's row exists only when
// KELDA_EXE_PATH is defined too; without it the DLL alone is checked.
const ShippedBinary kBinaries[] = {
    {KELDA_DLL_PATH, L"KELDA_2223.dll", VFT_DLL},
#ifdef KELDA_EXE_PATH
    {KELDA_EXE_PATH, L"kelda.exe", VFT_APP},
#endif
};

// Turns each char into one wchar_t without decoding, so the text must be ASCII: a two-byte UTF-8
// letter would come out as two wide characters.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The path as Windows spells it: the build tree is on a drive of its own.
std::wstring NativePath(const char* path) {
  std::wstring native = Widen(path);
  for (wchar_t& c : native) {
    if (c == L'/') c = L'\\';
  }
  std::vector<wchar_t> full(MAX_PATH * 4);
  DWORD length =
      GetFullPathNameW(native.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // On success the length leaves out the terminating null, so it is below the buffer size. Zero
  // means failure and a larger value is the size needed; either way the path with backslashes is
  // kept.
  if (length > 0 && length < full.size()) native.assign(full.data(), length);
  return native;
}

class VersionBlock {
 public:
  explicit VersionBlock(const std::wstring& path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return;
    bytes_.resize(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, bytes_.data())) bytes_.clear();
  }

  bool present() const { return !bytes_.empty(); }

  // The result points into `bytes_`, so it is valid only while this object lives. Call this, like
  // text(), after present() has returned true.
  const VS_FIXEDFILEINFO* fixed() const {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(bytes_.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
      return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(value);
  }

  // A string of the US English, Unicode table; empty when absent.
  std::wstring text(const wchar_t* name) const {
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(bytes_.data(), key.c_str(), &value, &length) || length == 0) return L"";
    // The length counts the terminating null: "1.2.3" is reported as 6 characters and gives a
    // string of 5.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
  }

 private:
  std::vector<unsigned char> bytes_;
};

TEST(VersionResource, EveryShippedBinaryNamesProductAndVersion) {
  for (const ShippedBinary& binary : kBinaries) {
    SCOPED_TRACE(binary.path);
    VersionBlock block(NativePath(binary.path));
    // A failed ASSERT leaves the whole test, so the binaries after it are not examined; a failed
    // EXPECT lets the remaining comparisons run.
    ASSERT_TRUE(block.present()) << "no version resource";
    const VS_FIXEDFILEINFO* fixed = block.fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileType, binary.fileType);
    // Each DWORD packs two 16-bit numbers: 2.5.1 has 0x00020005 in MS and 1 in the high word of
    // LS.
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), KELDA_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), KELDA_VERSION_MINOR);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), KELDA_VERSION_PATCH);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

    EXPECT_EQ(block.text(L"FileVersion"), Widen(KELDA_VERSION_TEXT));
    EXPECT_EQ(block.text(L"ProductVersion"), Widen(KELDA_VERSION_TEXT));
    EXPECT_EQ(block.text(L"ProductName"), Widen(KELDA_PRODUCT_NAME));
    EXPECT_EQ(block.text(L"OriginalFilename"), binary.originalName);
    EXPECT_FALSE(block.text(L"FileDescription").empty());
  }
}

}  // namespace
