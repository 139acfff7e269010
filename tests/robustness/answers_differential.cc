// answers_differential: every answer of one build of the plug-in, recorded
// into one file, and a later build compared against it.
//
//   answers_differential record  --library LIB --data DIR [inputs] FILE
//   answers_differential compare --library LIB --data DIR [inputs] FILE
//
//   inputs: --json-suite DIR   the public JSON parsing test files (y_, n_, i_ *.json)
//           --corpus DIR       the inputs of the `process` fuzz target
//
// The cases: each JSON test file sent as it is and wrapped into a grouping
// request (as json_test_suite_test.cc does both), each row of the hostile
// request table, and each fuzz input decoded as the fuzz target decodes it.
// For each the result of CS_Process and the complete response are kept; a
// response longer than 64 KiB is kept as its length and two 64-bit hashes.
// The library is loaded by path, so the same program records an old build's
// answers and checks a new one's. A missing input folder is reported and its
// cases are left out; compare fails when the two sets of cases differ.
//
// Exit status: 0 recorded, or every answer the same; 1 answers differ;
// 2 usage, loading or preparation errors.
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "hostile_request_table.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using ProcessFunction = uint32_t (*)(int32_t, const char*, char*, uint32_t);
using PrepareFunction = bool (*)(const char*);

constexpr size_t kWholeTextLimit = size_t{64} * 1024;

struct Plugin {
  ProcessFunction process = nullptr;
  PrepareFunction prepare = nullptr;
};

struct Answer {
  uint32_t result = 0;
  std::string text;
};

// The complete response, fetched with a buffer grown to what the call asks.
Answer Ask(const Plugin& plugin, const char* request) {
  std::vector<char> buffer(1 << 16);
  Answer answer;
  for (;;) {
    answer.result = plugin.process(0, request, buffer.data(), static_cast<uint32_t>(buffer.size()));
    if (answer.result <= buffer.size()) break;
    buffer.assign(answer.result, '\0');
  }
  if (answer.result > 0) answer.text.assign(buffer.data(), answer.result - 1);
  return answer;
}

uint64_t Fnv1a(const std::string& text, uint64_t basis) {
  uint64_t hash = basis;
  for (char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    hash ^= c;
    hash *= 0x100000001b3u;
  }
  return hash;
}

// One line of the record: tab-separated result, length and the text with
// backslashes, control bytes and DEL escaped, or its hashes.
std::string Line(const std::string& name, const Answer& answer) {
  std::ostringstream line;
  line << name << '\t' << answer.result << '\t' << answer.text.size() << '\t';
  if (answer.text.size() > kWholeTextLimit) {
    line << std::hex << "hashes " << Fnv1a(answer.text, 0xcbf29ce484222325u) << ' '
         << Fnv1a(answer.text, 0x84222325cbf29ce4u);
    return line.str();
  }
  static const char kDigits[] = "0123456789abcdef";
  for (char byte : answer.text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '\\') {
      line << "\\\\";
    } else if (c < 0x20 || c == 0x7f) {
      line << "\\x" << kDigits[c >> 4] << kDigits[c & 15];
    } else {
      line << static_cast<char>(c);
    }
  }
  return line.str();
}

std::vector<fs::path> FilesIn(const std::string& folder, const char* extension) {
  std::vector<fs::path> files;
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) return files;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (!entry.is_regular_file(error)) continue;
    if (extension != nullptr && entry.path().extension() != extension) continue;
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// As json_test_suite_test.cc wraps a file's text.
std::string Wrapped(const std::string& text) {
  return R"({"Group":"APC","Spell":{"Id":"S1","Value":)" + text +
         R"(,"Episodes":[{"Id":"E1","Age":"45","SEX":"1","Diagnosis":)" + text +
         R"(,"Procedure":)" + text + R"(}]},"ExtraEpisodeItems":)" + text + "}";
}

struct Options {
  std::string command;
  std::string library;
  std::string data;
  std::string jsonSuite;
  std::string corpus;
  std::string file;
};

// Every case's line, in a fixed order.
std::vector<std::string> AllAnswers(const Plugin& plugin, const Options& options) {
  std::vector<std::string> lines;
  const std::vector<fs::path> suite = FilesIn(options.jsonSuite, ".json");
  if (suite.empty()) {
    std::fprintf(stderr, "note: no JSON test files in \"%s\"; those cases are left out\n",
                 options.jsonSuite.c_str());
  }
  for (const fs::path& path : suite) {
    std::string text = kelda_test::ReadBytes(path.string());
    text = text.substr(0, text.find('\0'));  // the host passes NUL-terminated texts
    const std::string name = path.filename().string();
    lines.push_back(Line("suite raw " + name, Ask(plugin, text.c_str())));
    lines.push_back(Line("suite wrapped " + name, Ask(plugin, Wrapped(text).c_str())));
  }
  for (const kelda_test::HostileRequest& row : kelda_test::HostileRequestTable()) {
    lines.push_back(Line(std::string("hostile ") + row.name, Ask(plugin, row.request().c_str())));
  }
  const std::vector<fs::path> corpus = FilesIn(options.corpus, nullptr);
  if (corpus.empty()) {
    std::fprintf(stderr, "note: no fuzz inputs in \"%s\"; those cases are left out\n",
                 options.corpus.c_str());
  }
  for (const fs::path& path : corpus) {
    // As the process fuzz target reads it: an options byte, a 16-bit size
    // parameter, then the request, null when so flagged and empty.
    const std::string bytes = kelda_test::ReadBytes(path.string());
    const uint8_t how = bytes.empty() ? 0 : static_cast<uint8_t>(bytes[0]);
    const std::string text = bytes.size() > 3 ? bytes.substr(3) : std::string();
    const char* request = (how & 0x80) != 0 && text.empty() ? nullptr : text.c_str();
    lines.push_back(Line("corpus " + path.filename().string(), Ask(plugin, request)));
  }
  return lines;
}

// The name of a record line: up to its first tab.
std::string NameOf(const std::string& line) { return line.substr(0, line.find('\t')); }

int Compare(const std::vector<std::string>& now, const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "answers_differential: cannot read %s\n", file.c_str());
    return 2;
  }
  std::map<std::string, std::string> recorded;
  std::vector<std::string> order;
  for (std::string line; std::getline(in, line);) {
    order.push_back(NameOf(line));
    recorded[order.back()] = line;
  }
  size_t differing = 0;
  size_t compared = 0;
  for (const std::string& line : now) {
    const std::string name = NameOf(line);
    auto found = recorded.find(name);
    if (found == recorded.end()) {
      std::printf("new case, not in the record: %s\n", name.c_str());
      ++differing;
      continue;
    }
    ++compared;
    if (found->second != line) {
      std::printf("DIFFERS: %s\n  was: %.300s\n  now: %.300s\n", name.c_str(),
                  found->second.c_str() + name.size(), line.c_str() + name.size());
      ++differing;
    }
    recorded.erase(found);
  }
  for (const auto& missing : recorded) {
    std::printf("recorded case missing now: %s\n", missing.first.c_str());
    ++differing;
  }
  std::printf("%zu cases compared, %zu differences\n", compared, differing);
  return differing == 0 ? 0 : 1;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  if (argc < 2) return false;
  options.command = argv[1];
  if (options.command != "record" && options.command != "compare") return false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--library" && hasValue) {
      options.library = argv[++i];
    } else if (arg == "--data" && hasValue) {
      options.data = argv[++i];
    } else if (arg == "--json-suite" && hasValue) {
      options.jsonSuite = argv[++i];
    } else if (arg == "--corpus" && hasValue) {
      options.corpus = argv[++i];
    } else if (options.file.empty() && (arg.empty() || arg[0] != '-')) {
      options.file = arg;
    } else {
      return false;
    }
  }
  return !options.library.empty() && !options.data.empty() && !options.file.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: answers_differential record|compare --library LIB --data DIR "
                 "[--json-suite DIR] [--corpus DIR] FILE\n");
    return 2;
  }
  if (options.data.back() != '/') options.data += '/';
  // A library of its own for every run: RTLD_LOCAL keeps two builds apart.
  void* library = dlopen(options.library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "answers_differential: %s\n", dlerror());
    return 2;
  }
  Plugin plugin;
  plugin.process = reinterpret_cast<ProcessFunction>(dlsym(library, "CS_Process"));
  plugin.prepare = reinterpret_cast<PrepareFunction>(dlsym(library, "CS_Prepare"));
  if (plugin.process == nullptr || plugin.prepare == nullptr) {
    std::fprintf(stderr, "answers_differential: %s lacks CS_Process or CS_Prepare\n",
                 options.library.c_str());
    return 2;
  }
  if (!plugin.prepare(options.data.c_str())) {
    std::fprintf(stderr, "answers_differential: CS_Prepare failed on %s\n", options.data.c_str());
    return 2;
  }
  const std::vector<std::string> lines = AllAnswers(plugin, options);
  if (options.command == "compare") return Compare(lines, options.file);

  std::ofstream out(options.file, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << '\n';
  out.close();
  if (!out) {
    std::fprintf(stderr, "answers_differential: cannot write %s\n", options.file.c_str());
    return 2;
  }
  std::printf("%zu answers recorded in %s\n", lines.size(), options.file.c_str());
  return 0;
}
