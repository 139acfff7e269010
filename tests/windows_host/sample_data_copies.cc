/*
 * Copies the sample data into folders with unusual names, so that preparation can be tried with
 * letters outside the code page and with very long paths. Paths are UTF-8 at the interface and
 * wide inside, because the wide calls accept both any letter and the extended-length form.
 */
#include "sample_data_copies.h"

#include <windows.h>

#include <vector>

namespace kelda_host {
namespace {

// The first call measures and the second converts. The explicit length keeps a terminator out of
// the result, and empty text gives an empty string.
std::wstring Wide(const std::string& text, UINT codePage) {
  const int length =
      MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

std::string Narrow(const std::wstring& wide, UINT codePage, bool* lossy) {
  BOOL usedDefault = FALSE;
  // For CP_UTF8 the system call fails if it is given this flag, so it gets null and lossy stays
  // false.
  BOOL* defaultFlag = codePage == CP_UTF8 ? nullptr : &usedDefault;
  const int length = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, defaultFlag);
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &text[0], length,
                      nullptr, defaultFlag);
  if (lossy != nullptr) *lossy = usedDefault != FALSE;
  return text;
}

const char* const kDataFiles[] = {"ValidationLists.csv.enc",   "Lists.csv.enc",
                                  "RuleDefs.csv.enc",          "TriggerAndRulesToHrg.csv.enc",
                                  "ServiceLineToNPoC.csv.enc", "ServiceLineToOutputCode.csv.enc"};

}  // namespace

std::string CopySampleData(const std::string& sampleDirectory, const std::string& name) {
  std::vector<wchar_t> temporary(MAX_PATH + 1);
  const DWORD length = GetTempPathW(MAX_PATH + 1, temporary.data());
  if (length == 0 || length > MAX_PATH) return std::string();
  // The extended-length form, so that folders beyond MAX_PATH can be made.
  std::wstring folder = L"\\\\?\\" + std::wstring(temporary.data(), length);
  // The added separator lets the loop below find the last level too: "a\b" becomes "a\b\" and
  // makes a, then a\b.
  const std::wstring levels = Wide(name, CP_UTF8) + L"\\";
  for (size_t start = 0, end; (end = levels.find(L'\\', start)) != std::wstring::npos;
       start = end + 1) {
    folder += levels.substr(start, end - start) + L"\\";
    // CreateDirectoryW makes one level at a time. A level that already exists is accepted, so the
    // same name can be copied twice.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return std::string();
    }
  }
  for (const char* file : kDataFiles) {
    const std::wstring from = Wide(sampleDirectory + file, CP_UTF8);
    const std::wstring to = folder + Wide(file, CP_UTF8);
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return std::string();
  }
  return Narrow(folder.substr(4), CP_UTF8, nullptr);
}

std::string AnsiFromUtf8(const std::string& utf8) {
  bool lossy = false;
  const std::string ansi = Narrow(Wide(utf8, CP_UTF8), CP_ACP, &lossy);
  return lossy ? std::string() : ansi;
}

}  // namespace kelda_host
