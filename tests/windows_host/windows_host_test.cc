// The DLL driven the way a Windows host drives it: loaded by path, every
// export looked up by name, the processor called both through the C
// functions and through its virtual table as the platform's own compiler
// lays it out. The tests run in file order: the first ones see the plug-in
// before any preparation.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_library.h"
#include "sample_data_copies.h"
#include "support/buffer_rules.h"
#include "support/golden_cases.h"
#include "support/sample_data.h"

namespace kelda_host {
namespace {

// The platform compiler's name for the interface's virtual table, which is exported data rather
// than a function.
constexpr char kTableName[] = "??_7IProcessor@@6B@";

// Loaded on first use and shared by all tests, so a preparation made in one test still holds in
// the later ones.
const PluginLibrary& Plugin() {
  static const PluginLibrary library(WindowsPath(KELDA_DLL_PATH, false));
  return library;
}

const PluginExports& Exports() { return Plugin().exports(); }

// Needs a loaded DLL, because the pointer is null otherwise; the fixture's SetUp guards this.
ProcessorObject* Processor() { return Exports().getPlugin(); }

// An empty result tells the tests to skip. WindowsPath would turn an empty name into a lone
// backslash and hide that no data is there.
std::string SampleDataDirectory() {
  const std::string directory = kelda_test::SampleDataFolder();
  return directory.empty() ? directory : WindowsPath(directory, true);
}

// The two ways a host reaches Process and GetSchema.
enum class Entry { kExport, kTable };
const char* EntryName(Entry entry) { return entry == Entry::kExport ? "export" : "table"; }

// Both routes must behave alike. The table route passes the object explicitly, as the this pointer
// that a compiled member call would supply.
uint32_t CallProcess(Entry entry, const char* request, char* buffer, uint32_t size) {
  if (entry == Entry::kExport) return Exports().process(0, request, buffer, size);
  ProcessorObject* processor = Processor();
  return processor->table->process(processor, 0, request, buffer, size);
}

uint32_t CallGetSchema(Entry entry, char* buffer, uint32_t size) {
  if (entry == Entry::kExport) return Exports().getSchema(buffer, size);
  ProcessorObject* processor = Processor();
  return processor->table->getSchema(processor, buffer, size);
}

// The writer keeps its own copy of the request, so it can be called again after the argument is
// gone.
kelda_test::BufferWriter ProcessWriter(Entry entry, const std::string& request) {
  return [entry, request](char* buffer, uint32_t bufferSize) {
    return CallProcess(entry, request.c_str(), buffer, bufferSize);
  };
}

kelda_test::BufferWriter SchemaWriter(Entry entry) {
  return [entry](char* buffer, uint32_t bufferSize) {
    return CallGetSchema(entry, buffer, bufferSize);
  };
}

// A breach of the buffer rules fails the test but does not stop it; the text is returned all the
// same. The request is cut to 200 characters to keep the message readable.
std::string ProcessFully(Entry entry, const std::string& request) {
  kelda_test::FullDocument response = kelda_test::WriteFully(ProcessWriter(entry, request));
  EXPECT_EQ(response.breach, "") << EntryName(entry) << ": " << request.substr(0, 200);
  return response.text;
}

std::string SchemaFully(Entry entry) {
  kelda_test::FullDocument schema = kelda_test::WriteFully(SchemaWriter(entry));
  EXPECT_EQ(schema.breach, "") << EntryName(entry);
  return schema.text;
}

// The id goes in unescaped, so it must hold no quotes or backslashes. With "e1" the text ends in
// "Episodes":[{"Id":"e1","Success":false}]}.
std::string UnknownModeResponse(const std::string& episodeId) {
  return R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, )"
         R"(please use APC/NAC","Value":"","Index":"","Section":"episode"}],"Episodes":[{"Id":")" +
         episodeId + R"(","Success":false}]})";
}

std::string RequestWithEpisodeId(const std::string& group, const std::string& episodeId) {
  return R"({"Group":")" + group + R"(","Spell":{"Episodes":[{"Id":")" + episodeId + R"("}]}})";
}

class WindowsHost : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test calls through a null export.
  void SetUp() override { ASSERT_TRUE(Plugin().ok()) << Plugin().failure(); }
};

TEST_F(WindowsHost, FindsTheClassExportsByTheirDecoratedNames) {
  // The first three are called as constructor, copy constructor and assignment further down.
  for (const char* name : {"??0IProcessor@@QAE@XZ", "??0IProcessor@@QAE@ABV0@@Z",
                           "??4IProcessor@@QAEAAV0@ABV0@@Z", kTableName}) {
    EXPECT_NE(Plugin().FindData(name), nullptr) << name;
  }
  // Decorated forms of the C functions would mean the plain names are not
  // what the DLL really exports.
  for (const char* name : {"_GetVersion", "GetVersion@0", "_CS_Process@16", "CS_Process@16"}) {
    // The 16 is the size of CS_Process's arguments: four of 4 bytes each in a 32-bit DLL.
    EXPECT_EQ(Plugin().FindData(name), nullptr) << name;
  }
}

TEST_F(WindowsHost, ReportsTheFixedFacts) {
  const PluginExports& plugin = Exports();
  EXPECT_EQ(plugin.getVersion(), 11);
  EXPECT_EQ(plugin.versionMajor(), 1);
  EXPECT_EQ(plugin.versionMinor(), 1);
  EXPECT_STREQ(plugin.pluginName(), "KELDA_2223");
  EXPECT_STREQ(plugin.protocolFormat(), "JSON");
  EXPECT_STREQ(plugin.description(), "KELDA 2022/23 Operational Tool");

  PluginInfoRecord info = plugin.info();
  EXPECT_EQ(info.versionMajor, 1);
  EXPECT_EQ(info.versionMinor, 1);
  // Compares addresses, not texts: Info must hand out the very strings that the single functions
  // return.
  EXPECT_EQ(info.pluginName, plugin.pluginName());
  EXPECT_STREQ(info.pluginKind, "Processor");
  EXPECT_EQ(info.protocolFormat, plugin.protocolFormat());
  EXPECT_EQ(info.description, plugin.description());
}

// The platform's compiler returns a record of this size through storage
// whose address the caller pushes and gets back; the caller, not Info, pops
// that address. Calling Info in exactly that form must fill the storage.
TEST_F(WindowsHost, InfoFillsTheCallersStorage) {
  auto info = Plugin().FindFunction<PluginInfoRecord* (*)(PluginInfoRecord*)>("Info");
  // Zeroed first, so the version and name checked below can only have come from the call.
  PluginInfoRecord storage{};
  EXPECT_EQ(info(&storage), &storage);
  EXPECT_EQ(storage.versionMajor, 1);
  EXPECT_EQ(storage.pluginName, Exports().pluginName());
}

// Relies on a library that nothing has prepared yet, so it must stay above the PreparesFrom tests.
TEST_F(WindowsHost, AnswersWithoutModesBeforePreparation) {
  for (Entry entry : {Entry::kExport, Entry::kTable}) {
    EXPECT_EQ(SchemaFully(entry), R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},)"
                                  R"("SpellEpisode":{"Modes":[]}})")
        << EntryName(entry);
    // Without modes even APC counts as an unknown method, so the refusal names the plug-in rather
    // than a field.
    EXPECT_EQ(ProcessFully(entry, RequestWithEpisodeId("APC", "e1")), UnknownModeResponse("e1"))
        << EntryName(entry);
  }
}

TEST_F(WindowsHost, GetPluginGivesOneObjectWithThePlatformTable) {
  ProcessorObject* processor = Processor();
  ASSERT_NE(processor, nullptr);
  EXPECT_EQ(Processor(), processor);
  const ProcessorTable& table = *processor->table;
  // The slots are checked before use, since calling a null one would end the whole run instead of
  // failing one test.
  ASSERT_NE(table.process, nullptr);
  ASSERT_NE(table.getSchema, nullptr);
  ASSERT_NE(table.prepare, nullptr);

  // A host's `delete` calls slot 0 with flags 1: the library keeps the
  // object, which goes on working.
  ASSERT_NE(table.deletingDestructor, nullptr);
  EXPECT_EQ(table.deletingDestructor(processor, 1), processor);
  EXPECT_EQ(Processor(), processor);
  char buffer[256];
  // The result 3 is the two characters of "{}" plus the terminator. The buffer is exactly the 256
  // bytes that Process demands at least.
  EXPECT_EQ(table.process(processor, 0, "{}", buffer, sizeof buffer), 3u);
  EXPECT_STREQ(buffer, "{}");
}

TEST_F(WindowsHost, ClassSpecialMembersInstallTheInterfaceTable) {
  auto construct = Plugin().FindFunction<ConstructFunction>("??0IProcessor@@QAE@XZ");
  auto copy = Plugin().FindFunction<CopyFunction>("??0IProcessor@@QAE@ABV0@@Z");
  auto assign = Plugin().FindFunction<CopyFunction>("??4IProcessor@@QAEAAV0@ABV0@@Z");
  const void* table = Plugin().FindData(kTableName);
  ASSERT_TRUE(construct != nullptr && copy != nullptr && assign != nullptr && table != nullptr);

  // Both objects start with a null table, so a correct pointer afterwards proves that the
  // constructor set it.
  ProcessorObject first{nullptr};
  ProcessorObject second{nullptr};
  EXPECT_EQ(construct(&first), &first);
  EXPECT_EQ(static_cast<const void*>(first.table), table);
  EXPECT_EQ(copy(&second, &first), &second);
  EXPECT_EQ(static_cast<const void*>(second.table), table);
  // The source is the processor rather than first, whose table pointer already equals the expected
  // one and would hide a copy.
  EXPECT_EQ(assign(&second, Processor()), &second);
  EXPECT_EQ(static_cast<const void*>(second.table), table) << "assignment copies nothing";

  // The interface's own slot 0 behaves as the processor's does.
  EXPECT_EQ(first.table->deletingDestructor(&first, 1), &first);
  // Under GCC's name the same table starts two words earlier.
  const void* gccTable = Plugin().FindData("_ZTV10IProcessor");
  ASSERT_NE(gccTable, nullptr);
  // The two words are the offset to the top of the object and the type information pointer, 8
  // bytes in a 32-bit DLL. Object pointers refer to the first function slot after them.
  EXPECT_EQ(table, static_cast<const char*>(gccTable) + 2 * sizeof(void*));
}

TEST_F(WindowsHost, PreparesFromTheSampleDataFolder) {
  const std::string directory = SampleDataDirectory();
  if (directory.empty()) GTEST_SKIP() << "no sample data in this build";
  // Without its trailing separator the folder name runs into the file names.
  EXPECT_FALSE(Exports().prepare(directory.substr(0, directory.size() - 1).c_str()));
  EXPECT_TRUE(Exports().prepare(directory.c_str())) << directory;
  ProcessorObject* processor = Processor();
  // Prepares a second time, through the table, so a library that is already prepared must accept
  // being prepared again.
  EXPECT_TRUE(processor->table->prepare(processor, directory.c_str())) << directory;
}

TEST_F(WindowsHost, PreparesFromFoldersNamedInUtf8OrTheAnsiCodePage) {
  const std::string sample = SampleDataDirectory();
  if (sample.empty()) GTEST_SKIP() << "no sample data in this build";
  // The golden cases give a request to answer after each preparation, because a result of true
  // alone would not show that the data can be used.
  const std::vector<kelda_test::GoldenCase> cases = kelda_test::LoadGoldenCases(KELDA_GOLDEN_DIR);
  ASSERT_FALSE(cases.empty());
  // Adds short levels until the name reaches 300 characters, past MAX_PATH (260), while each
  // single level stays small. From 10 characters it adds "\level-10" to reach 19, then "\level-19"
  // to reach 28, and so on.
  std::string deep = "kelda-deep";
  while (deep.size() < 300) deep += "\\level-" + std::to_string(deep.size());
  const struct {
    const char* what;
    std::string name;  // UTF-8
  } folders[] = {
      {"a letter of the ANSI code page", "kelda-caf\xc3\xa9"},
      {"letters outside the ANSI code page", "kelda-\xce\xa9\xe6\x95\xb0\xe6\x8d\xae"},
      {"a path beyond MAX_PATH", deep},
  };
  for (const auto& folder : folders) {
    const std::string path = CopySampleData(sample, folder.name);
    // Stops here if the copy failed, as the checks below would then blame the plug-in for a
    // missing folder.
    ASSERT_FALSE(path.empty()) << folder.what;
    EXPECT_TRUE(Exports().prepare(path.c_str())) << folder.what;
    EXPECT_EQ(ProcessFully(Entry::kExport, cases.front().request), cases.front().expected)
        << folder.what;
  }
  // The same folder named in the ANSI code page, as hosts have always done.
  const std::string ansi = AnsiFromUtf8(CopySampleData(sample, folders[0].name));
  // Empty when the machine's code page lacks the letter; this check is then left out, as no ANSI
  // form exists.
  if (!ansi.empty()) {
    EXPECT_TRUE(Exports().prepare(ansi.c_str())) << "the ANSI form of " << folders[0].what;
  }
  // Goes back to the original folder, so the later tests do not depend on a temporary copy.
  EXPECT_TRUE(Exports().prepare(sample.c_str()));
}

// Prepares nothing itself: it relies on the tests above having left the library prepared with the
// sample data.
TEST_F(WindowsHost, AnswersEveryGoldenRequestThroughBothEntries) {
  if (SampleDataDirectory().empty()) GTEST_SKIP() << "no sample data in this build";
  const std::vector<kelda_test::GoldenCase> cases = kelda_test::LoadGoldenCases(KELDA_GOLDEN_DIR);
  if (cases.empty()) GTEST_SKIP() << "no golden requests in " << KELDA_GOLDEN_DIR;
  // Counts the cases really compared, so that a folder without any response files fails instead of
  // passing with nothing checked.
  int compared = 0;
  for (const kelda_test::GoldenCase& c : cases) {
    if (!c.hasExpected) {
      std::printf("skipped %s: no response file yet\n", c.name.c_str());
      continue;
    }
    for (Entry entry : {Entry::kExport, Entry::kTable}) {
      EXPECT_EQ(ProcessFully(entry, c.request), c.expected)
          << c.name << " via " << EntryName(entry);
    }
    ++compared;
  }
  EXPECT_GT(compared, 0) << "every golden request lacks its response file";
}

TEST_F(WindowsHost, PublishesTheExpectedSchema) {
  if (SampleDataDirectory().empty()) GTEST_SKIP() << "no sample data in this build";
  const std::string path = std::string(KELDA_GOLDEN_DIR) + "/schema.json";
  const std::string expected = kelda_test::ReadExpectation(path);
  // Text that comes back empty counts as no expectation and skips the test instead of failing it.
  if (expected.empty()) GTEST_SKIP() << "no " << path << " yet";
  for (Entry entry : {Entry::kExport, Entry::kTable}) {
    EXPECT_EQ(SchemaFully(entry), expected) << EntryName(entry);
  }
}

// Sizes around the full length L of a response longer than the minimum
// buffer, and at the minimum itself.
TEST_F(WindowsHost, ProcessFollowsTheBufferSizeRules) {
  // XYZ is neither APC nor NAC, so the answer is the same refusal whatever has been prepared. The
  // 700-letter id makes that answer far longer than the 256-byte minimum.
  const std::string request = RequestWithEpisodeId("XYZ", std::string(700, 'e'));
  const std::string response = UnknownModeResponse(std::string(700, 'e'));
  const auto length = static_cast<uint32_t>(response.size());
  for (Entry entry : {Entry::kExport, Entry::kTable}) {
    SCOPED_TRACE(EntryName(entry));
    EXPECT_EQ(ProcessFully(entry, request), response);
    // 0 and 255 lie below the minimum and 256 on it. Half the length is still above 256, so it
    // tests a short buffer rather than a refused one. Length + 1 is the first size with room for
    // the text and its terminator.
    for (uint32_t size : {0u, 255u, 256u, length / 2, length - 1, length, length + 1, length + 2}) {
      EXPECT_EQ(kelda_test::BufferRuleBreach(ProcessWriter(entry, request), response, size, 256),
                "");
    }
    // The opposite case: an answer far shorter than the smallest buffer allowed.
    EXPECT_EQ(kelda_test::BufferRuleBreach(ProcessWriter(entry, "{}"), "{}", 256, 256), "");
    // The size would be enough, so the 0 comes from the null buffer alone.
    EXPECT_EQ(CallProcess(entry, request.c_str(), nullptr, length + 1), 0u) << "null buffer";
  }
}

TEST_F(WindowsHost, GetSchemaFollowsTheBufferSizeRules) {
  for (Entry entry : {Entry::kExport, Entry::kTable}) {
    SCOPED_TRACE(EntryName(entry));
    const std::string schema = SchemaFully(entry);
    const auto length = static_cast<uint32_t>(schema.size());
    // GetSchema has no minimum size, hence the final 0 below and the try with a single byte.
    for (uint32_t size : {0u, 1u, length - 1, length, length + 1, length + 2}) {
      EXPECT_EQ(kelda_test::BufferRuleBreach(SchemaWriter(entry), schema, size, 0), "");
    }
    // A null buffer asks for the length without the terminator, whatever size is given. A host
    // then needs that length plus 1 bytes for the real call.
    EXPECT_EQ(CallGetSchema(entry, nullptr, 0), length) << "null buffer";
    EXPECT_EQ(CallGetSchema(entry, nullptr, length + 1), length) << "null buffer with a size";
  }
}

}  // namespace
}  // namespace kelda_host
