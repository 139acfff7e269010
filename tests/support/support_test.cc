// The checks the other tests rely on: the buffer rule checker must catch
// each way a writer can break the rule, and pass one that keeps it.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/buffer_rules.h"
#include "support/guarded_buffer.h"
#include "support/record_dump.h"
#include "support/response_shape.h"

namespace kelda_test {
namespace {

// The ways Writer can break the buffer rule, one per run; kNone keeps it.
enum class Fault {
  kNone,
  kNoNulWhenCut,
  kCountsTheNulWhenCut,
  kWritesOnePastTheEnd,
  kWritesOneBeforeTheStart,
  kWritesAfterTheNul,
  kWritesBelowTheMinimum,
};

// Below this size Writer returns 0 and, unless the fault says otherwise, leaves the buffer alone.
constexpr uint32_t kMinimum = 8;

// Writes `document` by the buffer rule, except for `fault`.
BufferWriter Writer(const std::string& document, Fault fault) {
  // Captures by value because the returned writer outlives this call and must not refer to the
  // caller's string.
  return [document, fault](char* buffer, uint32_t size) -> uint32_t {
    const auto length = static_cast<uint32_t>(document.size());
    if (size < kMinimum) {
      // At size 0 there is no byte to write, and buffer[0] would already be a guard.
      if (fault == Fault::kWritesBelowTheMinimum && size > 0) buffer[0] = '{';
      return 0;
    }
    if (fault == Fault::kWritesOneBeforeTheStart) buffer[-1] = 'x';
    // Strictly less, because the NUL needs a byte too: 30 characters fit from size 31 on.
    if (length < size) {
      document.copy(buffer, length);
      buffer[length] = '\0';
      // The bound keeps this fault inside the buffer, so that it breaks one rule and leaves the
      // guards intact.
      if (fault == Fault::kWritesAfterTheNul && length + 1 < size) buffer[length + 1] = 'x';
      if (fault == Fault::kWritesOnePastTheEnd) buffer[size] = 'x';
      return length + 1;
    }
    // Here size is at least kMinimum, so size - 1 cannot wrap.
    document.copy(buffer, size - 1);
    // The faulty last byte is the next character of the document, which exists because length is
    // at least size here.
    buffer[size - 1] = fault == Fault::kNoNulWhenCut ? document[size - 1] : '\0';
    if (fault == Fault::kWritesOnePastTheEnd) buffer[size] = 'x';
    // A cut text returns its length without the NUL, a whole one its length plus one. So a result
    // of size or more means the text was cut: 30 characters in 25 bytes return 30, in 31 bytes 31.
    return fault == Fault::kCountsTheNulWhenCut ? length + 1 : length;
  };
}

TEST(BufferRuleBreach, PassesAWriterThatKeepsTheRuleAtEverySize) {
  const std::string document = R"({"Success":true,"Episodes":[]})";
  // The document has 30 characters, so sizes 0 to 7 are below the minimum, 8 to 30 cut the text
  // and 31 to 33 hold it whole.
  for (uint32_t size = 0; size <= document.size() + 3; ++size) {
    EXPECT_EQ(BufferRuleBreach(Writer(document, Fault::kNone), document, size, kMinimum), "");
  }
}

TEST(BufferRuleBreach, NamesEachBrokenRule) {
  const std::string document = R"({"Success":true,"Episodes":[]})";
  const auto length = static_cast<uint32_t>(document.size());
  // Each size brings its fault into play. At 30 the text is cut by its NUL alone; 33 leaves two
  // bytes after the NUL, of which the fault writes the first; 31 is an exact fit, so the stray
  // write lands just behind the NUL.
  const struct {
    Fault fault;
    uint32_t size;
    const char* breach;
  } cases[] = {
      {Fault::kNoNulWhenCut, length, "does not end in a NUL"},
      {Fault::kCountsTheNulWhenCut, length - 5, "returned 31, not the full length 30"},
      {Fault::kWritesAfterTheNul, length + 3, "bytes after the NUL were written"},
      {Fault::kWritesBelowTheMinimum, kMinimum - 1, "below the minimum the buffer was written"},
      {Fault::kWritesOnePastTheEnd, length + 1, "byte 0 after the buffer changed"},
      {Fault::kWritesOneBeforeTheStart, length, "byte 1 before the buffer changed"},
  };
  for (const auto& row : cases) {
    const bool overflows =
        row.fault == Fault::kWritesOnePastTheEnd || row.fault == Fault::kWritesOneBeforeTheStart;
    // Under AddressSanitizer such a write stops the program where it happens.
    if (overflows && GuardedBuffer::GuardsPoisoned()) continue;
    const std::string breach =
        BufferRuleBreach(Writer(document, row.fault), document, row.size, kMinimum);
    EXPECT_NE(breach.find(row.breach), std::string::npos) << breach;
  }
}

TEST(GuardedBufferDeathTest, AWritePastTheEndStopsTheProgramUnderAddressSanitizer) {
  if (!GuardedBuffer::GuardsPoisoned()) GTEST_SKIP() << "here the guards are compared afterwards";
  // The byte written still lies within the string's own allocation, so AddressSanitizer catches it
  // through the poison, which is why the report reads "use-after-poison". The volatile pointer
  // keeps the compiler from dropping a store that nobody reads.
  EXPECT_DEATH(
      {
        GuardedBuffer buffer(16);
        volatile char* end = buffer.data() + buffer.size();
        *end = 'x';
      },
      "use-after-poison");
}

TEST(WriteFully, RetriesWithTheFirstResultPlusOne) {
  // Longer than the first buffer of 4096 bytes, so the first call cuts the text and returns 5000,
  // and a second one with 5001 bytes is needed.
  const std::string large(5000, 'x');
  FullDocument got = WriteFully(Writer(large, Fault::kNone));
  EXPECT_EQ(got.breach, "");
  EXPECT_EQ(got.text, large);
  // A text of one less than the first buffer fits it exactly with its NUL.
  const std::string edge(4095, 'y');
  got = WriteFully(Writer(edge, Fault::kNone));
  EXPECT_EQ(got.breach, "");
  EXPECT_EQ(got.text, edge);

  // The cut call now returns 5001 for 5000 characters, so its result no longer matches the text
  // that the retry brings.
  got = WriteFully(Writer(large, Fault::kCountsTheNulWhenCut));
  EXPECT_NE(got.breach.find("does not hold the whole text"), std::string::npos) << got.breach;
}

TEST(ResponseShape, KeepsMembersAndKindsAndFoldsRuns) {
  // In the second row the first two episodes share a shape and fold into one. The third stays
  // apart, as true and false are kept as written and it has a member more.
  const struct {
    const char* response;
    const char* shape;
  } cases[] = {
      {R"({"Success":true,"Id":"S1","ServiceLine":["01A","02B","03C"],"Episodes":[]})",
       "{Success:true,Id:s,ServiceLine:[s],Episodes:[]}"},
      {R"({"Episodes":[{"Id":"E1","Success":false},{"Id":"E2","Success":false},)"
       R"({"Id":"E3","Success":true,"N":1}]})",
       "{Episodes:[{Id:s,Success:false},{Id:s,Success:true,N:n}]}"},
      {"{}", "{}"},
      {"{", "not JSON"},
  };
  for (const auto& row : cases) EXPECT_EQ(ResponseShape(row.response), row.shape) << row.response;
}

TEST(FieldsText, ShowsSingleAndListFieldsAndWhatIsAbsentWithoutCreatingIt) {
  kelda::FieldRecord record;
  record.SetValue("DGVP", "K401");
  record.SetValue("Both", "x");
  record.SetList("Both", {"y"});
  record.SetList("ServiceLine", {"01A", "02B"});
  EXPECT_EQ(FieldsText(record, {"DGVP", "ServiceLine", "Both", "DominantNpoc"}),
            "DGVP:K401 ServiceLine:[01A,02B] Both:x|[y] DominantNpoc:-");
  // The dump above asked for this name, and the lookup must not have added it to the record.
  EXPECT_EQ(record.FindValue("DominantNpoc"), nullptr);
}

}  // namespace
}  // namespace kelda_test
