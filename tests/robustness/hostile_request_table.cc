/*
 * Builds a table of oversized, malformed or odd JSON grouping requests, each paired with what its
 * answer must look like. Small text builders supply well-formed episodes and spells, and a row
 * plants its one oddity in them or writes the whole request by hand. A row carries a function
 * rather than a text, so reading the table costs little and a request takes shape when that
 * function is called. The expected texts rest on the ids that the builders write.
 */
#include "hostile_request_table.h"

namespace kelda_test {
namespace {

// The full length is reserved first, so the appends do not reallocate. Zero times gives an empty
// string. The largest product here is a million copies of the five characters {"a": and so five
// million bytes.
std::string Repeat(const std::string& text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// The id is pasted in as it stands, so it must need no JSON escaping. SpellId is S1 to agree with
// the spell Id that SpellRequest writes. The object has no trailing comma; whoever joins episodes
// adds the commas.
std::string Episode(const std::string& id) {
  return R"({"Id":")" + id +
         R"(","SpellId":"S1","PROCODET":"RXX01","Age":"45","SEX":"1","CLASSPAT":"1",)"
         R"("ADMIMETH":"11","MAINSPEF":"100","TRETSPEF":"100","Diagnosis":["I219","I10X"],)"
         R"("Procedure":["K401"]})";
}

// spellMembers must be empty or end with a comma, because "Episodes" follows it directly:
// "Big":1e400, is a valid argument. episodes goes between the brackets as it is, so it is
// comma-separated without a comma at the end. The closing text ends the array, the spell and the
// root, so members of the root other than Group cannot be added here.
std::string SpellRequest(const std::string& group, const std::string& spellMembers,
                         const std::string& episodes) {
  return R"({"Group":")" + group + R"(","Spell":{"Id":"S1",)" + spellMembers + R"("Episodes":[)" +
         episodes + "]}}";
}

std::string ManyEpisodes(size_t count) {
  std::string episodes;
  for (size_t i = 0; i < count; ++i) {
    // The comma goes before each episode but the first, which keeps the list free of a trailing
    // one. Ids run from E0 to count - 1, so 100000 episodes end with E99999, the id its row looks
    // for.
    if (i > 0) episodes += ',';
    episodes += Episode("E" + std::to_string(i));
  }
  return episodes;
}

constexpr size_t kMillion = 1000000;
// 50 * 1048576 = 52428800 bytes, which fits a 32-bit size_t. The echo row also uses it as the
// least response length.
constexpr size_t kFiftyMegabytes = 50u << 20;
// The letter x needs no escaping in JSON, so an echoed copy has the same length as the one sent.
std::string FiftyMegabytes() { return std::string(kFiftyMegabytes, 'x'); }

}  // namespace

std::vector<HostileRequest> HostileRequestTable() {
  return {
      {"a million nested arrays inside a spell member",
       [] {
         // The brackets balance, so the text is valid JSON and only its depth is unusual. E1
         // stands after the deep value, so finding it in the answer shows that parsing went on
         // past the nesting.
         return SpellRequest("APC",
                             R"("Deep":)" + Repeat("[", kMillion) + Repeat("]", kMillion) + ",",
                             Episode("E1"));
       },
       Answer::Response,
       {R"("Id":"E1")"}},
      {"a million nested objects inside an episode",
       [] {
         // The 1 is the innermost value, without which the text would not be valid: two levels
         // give {"a":{"a":1}}. The last brace closes the episode itself.
         return SpellRequest("APC", "",
                             R"({"Id":"E1","Deep":)" + Repeat(R"({"a":)", kMillion) + "1" +
                                 Repeat("}", kMillion) + "}");
       },
       Answer::Response,
       {R"("Id":"E1")"}},
      {"a million arrays opened and never closed",
       [] { return Repeat("[", kMillion); },
       Answer::EmptyObject,
       {}},
      {"a million objects opened after a valid start",
       [] { return R"({"Group":"APC","Spell":)" + Repeat(R"({"a":)", kMillion); },
       Answer::EmptyObject,
       {}},
      {"a 50 MB episode Id is echoed whole",
       [] { return SpellRequest("APC", "", R"({"Id":")" + FiftyMegabytes() + R"("})"); },
       Answer::Response,
       {R"("Id":"xxxxxxxxxxxxxxxx)", R"(xxxxxxxxxxxxxxxx","Success")"},
       kFiftyMegabytes},
      {"a 50 MB diagnosis code",
       [] {
         // No minimum length is set, so this row does not require the long code to appear in the
         // response.
         return SpellRequest("APC", "",
                             R"({"Id":"E1","Age":"45","SEX":"1","Diagnosis":[")" +
                                 FiftyMegabytes() + R"("],"Procedure":["K401"]})");
       },
       Answer::Response,
       {R"("Id":"E1")"}},
      {"a 50 MB member name",
       [] { return SpellRequest("NAC", "\"" + FiftyMegabytes() + R"(":"v",)", Episode("E1")); },
       Answer::Response,
       {R"("Id":"E1")"}},
      {"a 50 MB string as the whole request",
       [] { return "\"" + FiftyMegabytes() + "\""; },
       Answer::EmptyObject,
       {}},
      {"a spell of 100,000 episodes (APC)",
       [] { return SpellRequest("APC", "", ManyEpisodes(100000)); },
       Answer::Response,
       {R"({"Id":"E0",)", R"({"Id":"E99999",)"}},
      {"a spell of 20,000 episodes (NAC groups the first)",
       [] { return SpellRequest("NAC", "", ManyEpisodes(20000)); },
       Answer::Response,
       {R"({"Id":"E19999",)"}},
      {"a spell of 20,000 empty episodes, every one failing validation",
       [] { return SpellRequest("APC", "", Repeat(R"({"SpellId":"S1"},)", 19999) + "{}"); },
       Answer::Response,
       {R"("Success":false,"Errors":[)"}},
      {"invalid UTF-8 is copied unchanged",
       [] {
         // An ordinary literal is needed here, since a raw one would keep \xff as four characters.
         // The expected text below repeats the same bytes and must change with them.
         return SpellRequest("APC", "",
                             "{\"Id\":\"\xff\xfe\xc3\x28\xed\xa0\x80\xf8\x88\x80\x80\x80\"}");
       },
       Answer::Response,
       {"\"Id\":\"\xff\xfe\xc3\x28\xed\xa0\x80\xf8\x88\x80\x80\x80\""}},
      {"an escaped NUL ends the value",
       [] { return SpellRequest("APC", "", R"({"Id":"ab\u0000cd","Diagnosis":["\u0000"]})"); },
       Answer::Response,
       {R"("Id":"ab")"}},
      {"a raw NUL ends the request text where it stands",
       [] { return SpellRequest("APC", "", R"({"Id":"E1"})") + '\0' + "garbage"; },
       Answer::Response,
       {R"("Id":"E1")"}},
      {"a raw NUL inside a string cuts the request short",
       [] { return std::string(R"({"Group":"APC","Spell":{"Id":"S)") + '\0' + R"("}})"; },
       Answer::EmptyObject,
       {}},
      {"control characters are escaped in the response",
       [] { return SpellRequest("APC", "", R"({"Id":"\u0001\b\f\n\r\t\u001f\"\\"})"); },
       Answer::Response,
       {R"("Id":"\u0001\b\f\n\r\t\u001F\"\\")"}},
      {"a lone surrogate escape is a parse error",
       [] { return SpellRequest("APC", "", R"({"Id":"\ud800"})"); },
       Answer::EmptyObject,
       {}},
      {"a number too big for a double is a parse error",
       [] { return SpellRequest("APC", R"("Big":1e400,)", Episode("E1")); },
       Answer::EmptyObject,
       {}},
      {"a negative number too big for a double is a parse error",
       [] { return SpellRequest("APC", "", R"({"Id":"E1","Age":-1e400})"); },
       Answer::EmptyObject,
       {}},
      {"an integer of 300 digits fits a double and is ignored",
       [] { return SpellRequest("APC", R"("Big":)" + std::string(300, '9') + ",", Episode("E1")); },
       Answer::Response,
       {R"("Id":"E1")"}},
      {"a tiny exponent and minus zero are ignored",
       [] { return SpellRequest("APC", R"("Small":1e-400,"Zero":-0.0,)", Episode("E1")); },
       Answer::Response,
       {R"("Id":"E1")"}},
      {"duplicate keys at every level",
       [] {
         // Written by hand because SpellRequest gives each key once. The row expects episodes from
         // both Episodes arrays, and the second Spell, which has none, must not displace them.
         return R"({"Group":"APC","Group":"NAC","Spell":{"Id":"S1","Id":"S2","Episodes":[)" +
                Episode("E1") + R"(],"Episodes":[)" + Episode("E2") +
                R"(]},"Spell":{"Id":"S3"},"ExtraEpisodeItems":["Id","Id"]})";
       },
       Answer::Response,
       {R"("Id":"E1")", R"("Id":"E2")"}},
      {"a field given twice in one episode",
       [] {
         // Only the Id is checked, so the row does not fix which Age or which Diagnosis list
         // counts.
         return SpellRequest(
             "APC", "", R"({"Id":"E1","Age":"45","Age":"46","Diagnosis":["I219"],"Diagnosis":[]})");
       },
       Answer::Response,
       {R"("Id":"E1")"}},
      {"100,000 extra episode items",
       [] {
         // ExtraEpisodeItems belongs to the root, which SpellRequest has already closed, so this
         // is written by hand too. The 99999 copies end in commas and the last item has none,
         // which makes 100000.
         return R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[)" + Episode("E1") +
                R"(]},"ExtraEpisodeItems":[)" + Repeat(R"("Id",)", 99999) + R"("Id"]})";
       },
       Answer::Response,
       {R"("Id":"E1")"}},
      {"100,000 diagnosis codes in one episode",
       [] {
         // 99999 copies of I219 and a final I10X without a comma make 100000 codes.
         return SpellRequest("APC", "",
                             R"({"Id":"E1","Age":"45","SEX":"1","Diagnosis":[)" +
                                 Repeat(R"("I219",)", 99999) + R"("I10X"]})");
       },
       Answer::Response,
       {R"("Id":"E1")"}},
  };
}

}  // namespace kelda_test
