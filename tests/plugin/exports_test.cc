// The plug-in as a host sees it before any successful preparation: fixed
// facts, the singleton, the request failure table and the buffer rules.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kelda/kelda_2223.h"

namespace {

constexpr char kGuard = '\x5a';

struct Answer {
  uint32_t result;
  std::string text;  // up to the first NUL within the buffer
};

// Calls CS_Process with `size` bytes between guard bytes and checks that
// nothing outside the buffer changed.
Answer Process(const char* request, uint32_t size) {
  // Sixteen guard bytes go on each side: for a size of 256 the string has 288 bytes, with the
  // buffer at 16 to 271 and the upper guard at 272 to 287.
  std::string memory(size + 32, kGuard);
  char* buffer = &memory[16];
  Answer answer{CS_Process(0, request, buffer, size), ""};
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(memory[i], kGuard);
    EXPECT_EQ(memory[16 + size + i], kGuard);
  }
  answer.text = std::string(buffer, strnlen(buffer, size));
  return answer;
}

// The id goes in unescaped and adds one byte per character, which lets
// ResultsFollowTheExactFitRules set the response length through the id alone.
std::string UnknownModeResponse(const std::string& episodeId) {
  return R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, )"
         R"(please use APC/NAC","Value":"","Index":"","Section":"episode"}],"Episodes":[{"Id":")" +
         episodeId + R"(","Success":false}]})";
}

std::string RequestWithEpisodeId(const std::string& group, const std::string& episodeId) {
  return R"({"Group":")" + group + R"(","Spell":{"Episodes":[{"Id":")" + episodeId + R"("}]}})";
}

TEST(Exports, ReportFixedFacts) {
  EXPECT_EQ(GetVersion(), 11);
  EXPECT_EQ(CS_VersionMjr(), 1);
  EXPECT_EQ(CS_VersionMnr(), 1);
  EXPECT_STREQ(CS_PluginName(), "KELDA_2223");
  EXPECT_STREQ(CS_ProtocolFormat(), "JSON");
  EXPECT_STREQ(CS_Description(), "KELDA 2022/23 Operational Tool");
  PluginInfo info = Info();
  EXPECT_EQ(info.versionMajor, 1);
  EXPECT_EQ(info.versionMinor, 1);
  // Addresses are compared here: Info must hand out the same strings as the single exports, not
  // equal copies.
  EXPECT_EQ(info.pluginName, CS_PluginName());
  EXPECT_STREQ(info.pluginKind, "Processor");
  EXPECT_EQ(info.protocolFormat, CS_ProtocolFormat());
  EXPECT_EQ(info.description, CS_Description());
}

TEST(Exports, GetPluginReturnsOneObjectToConcurrentFirstCallers) {
  // Sized before the threads start, so no element moves. Each thread writes only its own element,
  // which needs no lock, and join makes the writes visible to the checks.
  std::vector<IProcessor*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = GetPlugin(); });
  }
  for (auto& t : threads) t.join();
  for (IProcessor* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_NE(seen[0], nullptr);
  EXPECT_EQ(GetPlugin(), seen[0]);
}

TEST(Exports, MalformedRequestsAreAnsweredWithAnEmptyObject) {
  const char* requests[] = {
      nullptr,
      "",
      "{}",
      "not json",
      "[1]",
      R"({"Group":"APC"})",
      R"({"Group":"APC","Spell":{}} trailing)",
      R"({"Group":["APC"],"Spell":{}})",
  };
  // The result 3 counts the NUL after {}. Even a request with a known Group and a Spell is refused
  // whole when text follows it or when Group is an array.
  for (const char* request : requests) {
    Answer answer = Process(request, 256);
    EXPECT_EQ(answer.result, 3u) << (request ? request : "(null)");
    EXPECT_EQ(answer.text, "{}") << (request ? request : "(null)");
  }
}

TEST(Exports, EveryModeIsUnknownBeforePreparation) {
  // Before a load not even APC and NAC are registered, so they get the same answer as the other
  // names. This holds only while no earlier test in the process has prepared the plug-in
  // successfully.
  for (const char* group : {"APC", "NAC", "apc", ""}) {
    std::string expected = UnknownModeResponse("E1");
    Answer answer = Process(RequestWithEpisodeId(group, "E1").c_str(), 1024);
    EXPECT_EQ(answer.text, expected) << group;
    EXPECT_EQ(answer.result, expected.size() + 1) << group;
  }
}

TEST(Exports, BufferBelowMinimumIsLeftUntouched) {
  std::string buffer(300, kGuard);
  // 255 is one below the smallest accepted size. The result 0 means nothing was written, not even
  // a NUL.
  EXPECT_EQ(CS_Process(0, "{}", &buffer[0], 255), 0u);
  EXPECT_EQ(buffer, std::string(300, kGuard));
  EXPECT_EQ(CS_Process(0, "{}", nullptr, 1000), 0u);
  EXPECT_EQ(Process("{}", 256).result, 3u);
}

TEST(Exports, ResultsFollowTheExactFitRules) {
  const uint32_t size = 300;
  const size_t bare = UnknownModeResponse("").size();
  // With 300 bytes, lengths 298 and 299 fit and return the length plus one, while 300, 301 and 800
  // are cut to 299 characters and return just the length. A result of 300 can thus mean either, so
  // only a non-zero result below the size proves a complete answer.
  struct {
    size_t responseLength;
    uint32_t result;
    bool complete;
  } cases[] = {
      {size - 2, size - 1, true},  {size - 1, size, true},  // text and NUL fill the buffer exactly
      {size, size, false},                                  // last character replaced by the NUL
      {size + 1, size + 1, false}, {size + 500, size + 500, false},
  };
  for (const auto& c : cases) {
    std::string id(c.responseLength - bare, 'x');
    std::string expected = UnknownModeResponse(id);
    ASSERT_EQ(expected.size(), c.responseLength);
    Answer answer = Process(RequestWithEpisodeId("X", id).c_str(), size);
    EXPECT_EQ(answer.result, c.result) << c.responseLength;
    if (c.complete) {
      EXPECT_EQ(answer.text, expected) << c.responseLength;
    } else {
      EXPECT_EQ(answer.text, expected.substr(0, size - 1)) << c.responseLength;
    }
  }
}

TEST(Exports, PrepareFailsWithoutData) {
  EXPECT_FALSE(CS_Prepare(nullptr));
  EXPECT_FALSE(CS_Prepare("no-such-directory/"));
  // A failed first load leaves the modes unregistered, so the answer is still the unknown-method
  // one and not an internal error.
  EXPECT_EQ(Process(RequestWithEpisodeId("APC", "E1").c_str(), 1024).text,
            UnknownModeResponse("E1"));
}

TEST(Exports, SchemaBeforePreparationListsNoModes) {
  const std::string expected =
      R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[]}})";
  // Without a buffer the result is the length alone, whatever size is passed; with one it also
  // counts the NUL.
  EXPECT_EQ(CS_GetSchema(nullptr, 0), expected.size());
  EXPECT_EQ(CS_GetSchema(nullptr, 50), expected.size());
  std::string buffer(expected.size() + 1, kGuard);
  EXPECT_EQ(CS_GetSchema(&buffer[0], static_cast<uint32_t>(buffer.size())), buffer.size());
  EXPECT_EQ(std::string(buffer.c_str()), expected);
}

}  // namespace
