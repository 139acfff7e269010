// Reading the data files does not depend on the locale a host installed:
// number cells are read as in the C locale, condition-type names fold the
// case of ASCII letters only.
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "refdata/condition_type_names.h"
#include "refdata/number_cell.h"
#include "support/test_files.h"

namespace kelda {
namespace {

// A German-style locale: '.' groups thousands, ',' is the decimal point.
class GroupingPunctuation : public std::numpunct<char> {
 protected:
  char do_thousands_sep() const override { return '.'; }
  char do_decimal_point() const override { return ','; }
  std::string do_grouping() const override { return "\3"; }
};

class GlobalLocale {
 public:
  explicit GlobalLocale(const std::locale& locale) : previous_(std::locale::global(locale)) {}
  ~GlobalLocale() { std::locale::global(previous_); }
  GlobalLocale(const GlobalLocale&) = delete;
  GlobalLocale& operator=(const GlobalLocale&) = delete;

 private:
  std::locale previous_;
};

TEST(NumberCell, ReadsAsInTheCLocaleUnderAGroupingGlobalLocale) {
  const GlobalLocale grouping(std::locale(std::locale::classic(), new GroupingPunctuation));
  const struct {
    const char* cell;
    bool converts;
    int32_t value;
  } cases[] = {
      {"+5", true, 5},
      {"-5", true, -5},
      {"+0000000005", true, 5},
      {"1.000", false, 0},
      {"1,000", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"+-5", false, 0},
      {"+", false, 0},
      {"-2147483648", true, INT32_MIN},
      {"+2147483647", true, INT32_MAX},
      {"2147483648", false, 0},
      {"1.000.000", false, 0},
  };
  for (const auto& c : cases) {
    int32_t value = 12345;
    EXPECT_EQ(ParseInt32Cell(c.cell, value), c.converts) << "cell '" << c.cell << "'";
    EXPECT_EQ(value, c.converts ? c.value : 12345) << "cell '" << c.cell << "'";
  }
}

// Builds tr_TR.ISO-8859-9 into a temporary folder and makes it the C
// locale for the test's lifetime; empty reason when that worked.
class TurkishCLocale {
 public:
  TurkishCLocale() {
#if defined(_WIN32)
    skipReason_ = "no localedef on Windows";
#else
    const std::string built = folder_.path() + "tr_TR.ISO-8859-9";
    const std::string command = "localedef -i tr_TR -f ISO-8859-9 " + built + " >/dev/null 2>&1";
    if (std::system(command.c_str()) == -1) {
      skipReason_ = "localedef cannot run";
      return;
    }
    previous_ = std::setlocale(LC_ALL, nullptr);
    setenv("LOCPATH", folder_.path().c_str(), 1);
    if (std::setlocale(LC_ALL, "tr_TR.ISO-8859-9") == nullptr) {
      skipReason_ =
          "localedef could not build tr_TR.ISO-8859-9 (are the locale sources installed?)";
      unsetenv("LOCPATH");
    }
#endif
  }
  ~TurkishCLocale() {
#if !defined(_WIN32)
    if (skipReason_.empty()) {
      std::setlocale(LC_ALL, previous_.c_str());
      unsetenv("LOCPATH");
    }
#endif
  }
  TurkishCLocale(const TurkishCLocale&) = delete;
  TurkishCLocale& operator=(const TurkishCLocale&) = delete;

  const std::string& skipReason() const { return skipReason_; }

 private:
  kelda_test::TemporaryFolder folder_;
  std::string previous_;
  std::string skipReason_;
};

TEST(ConditionTypeNames, FoldAsciiCaseOnlyUnderATurkishCLocale) {
  const TurkishCLocale turkish;
  if (!turkish.skipReason().empty()) GTEST_SKIP() << turkish.skipReason();
  // The locale is in force: it upper-cases 'i' to the dotted capital I. (A
  // volatile letter, or the compiler folds the call as in the C locale.)
  volatile int lowerI = 'i';
  ASSERT_EQ(std::toupper(lowerI), 0xDD);

  const struct {
    const char* name;
    bool parses;
    ConditionType type;
  } cases[] = {
      {"DataItemInList", true, ConditionType::DataItemInList},
      {"DATAITEMINLIST", true, ConditionType::DataItemInList},
      {"dataiteminlist", true, ConditionType::DataItemInList},
      {"nextdataiteminlist", true, ConditionType::NextDataItemInList},
      {"true", true, ConditionType::True},
      // The locale's own capital of 'i' is not an ASCII letter.
      {"DATA\xDDTEMINLIST", false, ConditionType::True},
      {"DataItemInLis", false, ConditionType::True},
  };
  for (const auto& c : cases) {
    ConditionType type = ConditionType::True;
    EXPECT_EQ(ParseConditionType(c.name, type), c.parses) << c.name;
    if (c.parses) {
      EXPECT_EQ(type, c.type) << c.name;
    }
  }
}

}  // namespace
}  // namespace kelda
