// A synthetic release at national scale.
//
// Codes: diagnoses are ICD-10 shaped (letter and three digits), procedures
// OPCS shaped. Each universe is split into a common head, which episodes use
// most of the time and which no gate list names, and a rare tail, from which
// every rule draws its codes; the share of tail codes in episodes sets how
// many episodes match a rule (about 10%).
//
// Rules: every rule key has 1 to 4 entries of 1 to 3 outputs. A gate is
// DataItemInList on "Diagnosis" or "Procedure" (60%), True (15%), a summing
// or AllDataItemInList test (15%) or a nested, relative or next test (10%).
// An output is True (40%), a test on a single field (30%) or on a list field
// (30%); behind a True gate only list-field outputs are used, so that no
// rule key matches every episode. Every rule and every list is its own, as
// in a release written by hand.
//
// Random numbers come from a 64-bit Mersenne twister reduced by modulo, so
// the files do not depend on the standard library's distributions.
#include "release_generator.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace kelda_bench {
namespace {

// Makes a repeatable set of rule tables and a matching stream of spells from one seeded random
// source. WriteRelease constructs a Generator, which lays out the code universes. Build then fills
// one in-memory text per CSV file, drawing lists, gates and outputs as it goes. WriteFiles saves
// those texts, and WriteWorkload draws and writes the spells one at a time. All draws share a
// single engine, so adding, removing or reordering one shifts what is drawn after it, and the
// workload has to follow Build to stay the same for a given shape.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  // In [0, n).
  int Below(int n) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(n)); }
  // In [low, high].
  int Between(int low, int high) { return low + Below(high - low + 1); }
  // Keeps the top 53 bits and divides by 2^53, which a double holds exactly, so the result lies in
  // [0, 1) and never reaches 1.
  double Unit() { return static_cast<double>(engine_() >> 11) / 9007199254740992.0; }
  bool Chance(double p) { return Unit() < p; }
  // Index in [0, n) skewed towards 0.
  int Skewed(int n, double power) {
    // A power above 1 pulls the draw towards 0: with n = 20 and power 1.6, a Unit of 0.5 gives
    // 0.33 * 20, index 6. n must be at least 1, since no valid index exists for 0.
    int index = static_cast<int>(std::pow(Unit(), power) * n);
    // Rounding in pow or the product could reach n when Unit is close to 1.
    return index < n ? index : n - 1;
  }
  // Log-uniform in [low, high].
  int LogBetween(int low, int high) {
    // Uses high + 1 because the cast truncates; otherwise high itself would hardly ever come up.
    // For 5 to 500, a Unit of 0.5 gives the square root of 5 * 501, about 50. low must be positive
    // for its logarithm to exist.
    double value = std::exp(std::log(low) + Unit() * (std::log(high + 1.0) - std::log(low)));
    int result = static_cast<int>(value);
    return result > high ? high : result;
  }

 private:
  std::mt19937_64 engine_;
};

// The letter cycles fastest and the number rises after each 26 codes, so different indexes give
// different codes: with base 'A', index 27 becomes B001. Only base 'A' keeps the whole cycle
// within the capital letters.
std::string Code(char base, int index) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%03d", static_cast<char>(base + index % 26), index / 26);
  return text;
}

// The width is a minimum padded with zeros, so a larger number grows longer instead of losing
// digits: "K", 7 and 5 give K00007. Text beyond 31 characters would be cut.
std::string Numbered(const char* prefix, int number, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%0*d", prefix, width, number);
  return text;
}

const std::vector<std::string> kAdmissionMethods = {"11", "12", "13", "21", "22", "23",
                                                    "24", "25", "28", "2A", "2B", "2C",
                                                    "2D", "31", "32", "81", "82", "83"};
const std::vector<std::string> kSexes = {"0", "1", "2", "9"};
const std::vector<std::string> kPatientClasses = {"1", "2", "3", "4", "5"};
const std::vector<std::string> kAttended = {"0", "2", "3", "4", "5", "6", "7"};
const std::vector<std::string> kReferralSources = {"01", "02", "03", "04", "05", "06", "07",
                                                   "08", "10", "11", "12", "13", "14", "15",
                                                   "16", "17", "92", "93", "97"};

std::vector<std::string> Specialties() {
  std::vector<std::string> codes;
  // The cap of 72 ends the loop before 990 does, at code 952.
  for (int code = 100; code <= 990 && codes.size() < 72; code += 12) {
    codes.push_back(std::to_string(code));
  }
  // Steps of 12 from 100 miss both 300 and 320, so adding them creates no duplicates and brings
  // the list to 74.
  codes.push_back("300");
  codes.push_back("320");
  return codes;
}

class Generator {
 public:
  explicit Generator(const ReleaseShape& shape)
      : shape_(shape), random_(shape.seed), specialties_(Specialties()) {
    for (int i = 0; i < shape.diagnosisCodes; ++i) diagnoses_.push_back(Code('A', i));
    // The offset of 7 only shifts where the cycle starts, so procedures begin at H000. Diagnoses
    // and procedures still share many code texts; what separates them is the list or field they
    // appear in.
    for (int i = 0; i < shape.procedureCodes; ++i) procedures_.push_back(Code('A', i + 7));
    // Codes below the head index are the common ones. The defaults give 2000 for both kinds. Each
    // head must come out above zero, because EpisodeCode draws an index from it.
    diagnosisHead_ = shape.diagnosisCodes / 6;
    procedureHead_ = shape.procedureCodes / 5;
    for (int i = 0; i < 50; ++i) approach_.push_back(Numbered("Y", i, 3));
    // AddNestedGate draws indexes below 200 from this list, so the two sizes must change together.
    // At the default size each of these codes is also a procedure, as procedures_[18] is Z000,
    // which is how an episode can carry one.
    for (int i = 0; i < 200; ++i) site_.push_back(Numbered("Z", i, 3));
  }

  void Build() {
    BuildFixedLists();
    for (int mode = 0; mode < 2; ++mode) {
      const char* modeName = mode == 0 ? "APC" : "NAC";
      int keys = mode == 0 ? shape_.apcRuleKeys : shape_.nacRuleKeys;
      // Key numbers restart at K00000 for the second mode, so a key is unique only together with
      // its mode.
      for (int key = 0; key < keys; ++key) BuildRuleKey(modeName, Numbered("K", key, 5));
    }
    for (int line = 0; line < shape_.serviceLines; ++line) {
      std::string code = ServiceLine(line);
      npoc_ += code + "," + Numbered("NP", line % 23, 2) + "\n";
      outputCodes_ += code + "," + Numbered("OC", line, 4) + "\n";
      if (line % 3 == 0) outputCodes_ += "NCB" + code + "," + Numbered("ON", line, 4) + "\n";
    }
  }

  // The directory is joined to the names as it is, so it must end in a separator. Writing stops at
  // the first failure, leaving earlier files in place and the error naming the file that failed.
  bool WriteFiles(const std::string& dir, std::string& error) const {
    return Write(dir + "ValidationLists.csv", validation_, error) &&
           Write(dir + "Lists.csv", lists_, error) &&
           Write(dir + "RuleDefs.csv", ruleDefs_, error) &&
           Write(dir + "TriggerAndRulesToHrg.csv", triggers_, error) &&
           Write(dir + "ServiceLineToNPoC.csv", npoc_, error) &&
           Write(dir + "ServiceLineToOutputCode.csv", outputCodes_, error);
  }

  // Not const, unlike WriteFiles, because the spells are drawn here while writing. Only one spell
  // is held in memory at a time.
  bool WriteWorkload(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      error = "cannot write " + path;
      return false;
    }
    std::string line;
    for (int spell = 0; spell < shape_.spells; ++spell) {
      line.clear();
      AppendSpell(spell, line);
      std::fwrite(line.data(), 1, line.size(), file);
    }
    bool ok = std::fclose(file) == 0;
    if (!ok) error = "cannot write " + path;
    return ok;
  }

 private:
  static bool Write(const std::string& path, const std::string& text, std::string& error) {
    // Binary mode keeps each newline a single byte on every platform, which identical output
    // depends on.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Closing flushes buffered data, so a failure here also means the file is incomplete. The file
    // is closed even after a short write.
    if (file != nullptr && std::fclose(file) != 0) ok = false;
    if (!ok) error = "cannot write " + path;
    return ok;
  }

  std::string ServiceLine(int index) const { return Numbered("SL", index, 3); }

  // Values are joined without quoting, so neither names nor codes may contain a comma or a line
  // break.
  void AddValidation(const char* name, const std::vector<std::string>& codes) {
    for (const auto& code : codes) validation_ += std::string(name) + "," + code + "\n";
  }

  void AddListEntry(const std::string& list, const std::string& code, int rank) {
    lists_ += list + "," + code + "," + std::to_string(rank) + "\n";
  }

  void BuildFixedLists() {
    std::vector<std::string> ages;
    // Covers more than the 0 to 100 that AppendSpell draws, so generated ages are all listed.
    for (int age = 0; age <= 120; ++age) ages.push_back(std::to_string(age));
    AddValidation("ADMIMETH", kAdmissionMethods);
    AddValidation("Age", ages);
    AddValidation("SEX", kSexes);
    AddValidation("MAINSPEF", specialties_);
    AddValidation("CLASSPAT", kPatientClasses);
    AddValidation("TRETSPEF", specialties_);
    AddValidation("OPCS", procedures_);
    AddValidation("ICD", diagnoses_);
    AddValidation("ATTENDED", kAttended);
    AddValidation("REFSOURC", kReferralSources);

    for (const auto& code : approach_) AddListEntry("Approach", code, -1);
    for (const auto& code : site_) AddListEntry("Site", code, -1);
    for (std::size_t i = 0; i < procedures_.size(); ++i) {
      // Each procedure gets one random rank, and different procedures may share the same one.
      AddListEntry("ProcHier", procedures_[i], random_.Between(1, 9999));
    }
    for (int line = 0; line < shape_.serviceLines; ++line) {
      AddListEntry("KELDA_dom", ServiceLine(line), random_.Between(1, 500));
      AddListEntry("KELDA_dom_sp", ServiceLine(line), random_.Between(1, 500));
    }
  }

  // A rare code of the given universe.
  const std::string& TailCode(bool diagnosis) {
    const auto& codes = diagnosis ? diagnoses_ : procedures_;
    int head = diagnosis ? diagnosisHead_ : procedureHead_;
    int tail = static_cast<int>(codes.size()) - head;
    // Skips the head, then favours the start of the tail. With 12000 diagnoses and a head of 2000,
    // a Unit of 0.5 gives offset 4061 and so index 6061.
    return codes[static_cast<std::size_t>(head) +
                 static_cast<std::size_t>(random_.Skewed(tail, 1.3))];
  }

  // Codes are drawn with replacement, so a list may repeat a code and hold fewer distinct ones
  // than size. A maxRank of 0 writes rank -1 on each entry.
  std::string NewList(bool diagnosis, int size, int maxRank) {
    std::string name = Numbered("L", listCount_++, 6);
    for (int i = 0; i < size; ++i) {
      AddListEntry(name, TailCode(diagnosis), maxRank > 0 ? random_.Between(1, maxRank) : -1);
    }
    return name;
  }

  std::string NewRule() { return Numbered("R", ruleCount_++, 6); }

  void AddCondition(const std::string& rule, const char* type, const std::string& item, int first,
                    int last, int threshold, const std::string& list) {
    ruleDefs_ += rule + "," + type + "," + item + "," + std::to_string(first) + "," +
                 std::to_string(last) + "," + std::to_string(threshold) + "," + list + "\n";
  }

  // Sets isTrue when the gate is unconditional, so that BuildRuleKey can restrict the outputs
  // behind it. The roll splits 100 values at 60, 75 and 90.
  std::string GateRule(bool& isTrue) {
    std::string rule = NewRule();
    // Drawn before the gate's kind is known, so True and nested gates use up this draw too,
    // although neither depends on it.
    bool diagnosis = random_.Chance(0.6);
    const char* item = diagnosis ? "Diagnosis" : "Procedure";
    int roll = random_.Below(100);
    isTrue = false;
    if (roll < 60) {
      // One in five of these gates covers position 1 alone; the others span 1 to 20, the most
      // diagnoses an episode can have.
      int last = random_.Chance(0.2) ? 1 : 20;
      AddCondition(rule, "DataItemInList", item, 1, last, 0,
                   NewList(diagnosis, random_.LogBetween(5, 500), 0));
    } else if (roll < 75) {
      isTrue = true;
      AddCondition(rule, "True", "", 1, 1, 0, "Default");
    } else if (roll < 90) {
      static const char* kTypes[] = {"SumListValues", "SumDistinctValues", "AllDataItemInList"};
      const char* type = kTypes[random_.Below(3)];
      // These lists carry ranks 1 to 3 instead of -1, giving the summing types values to add.
      AddCondition(rule, type, item, 1, 20, random_.Between(2, 4),
                   NewList(diagnosis, random_.LogBetween(5, 500), 3));
    } else {
      AddNestedGate(rule);
    }
    return rule;
  }

  void AddNestedGate(const std::string& rule) {
    std::string list = Numbered("L", listCount_++, 6);
    // Four equally likely types: 0 and 1 share the ranked list built first, while 2 and 3 use an
    // unranked list of site codes. All four test procedures, whatever field GateRule drew.
    int roll = random_.Below(4);
    if (roll == 0 || roll == 1) {
      // A leading procedure of rank 1 followed by related site or approach codes.
      int leaders = random_.LogBetween(5, 100);
      for (int i = 0; i < leaders; ++i) AddListEntry(list, TailCode(false), 1);
      for (int i = 0; i < 20; ++i)
        AddListEntry(list, site_[static_cast<std::size_t>(random_.Below(200))], 2 + i % 2);
      AddCondition(rule, roll == 0 ? "NestedDataItemInList" : "NestedDGVPInList", "Procedure", 1,
                   12, 2, list);
      return;
    }
    for (int i = 0; i < 20; ++i)
      AddListEntry(list, site_[static_cast<std::size_t>(random_.Below(200))], -1);
    AddCondition(rule, roll == 2 ? "RelDataItemInList" : "NextDataItemInList", "Procedure", 1, 12,
                 0, list);
  }

  std::string OutputRule(bool nac, bool listFieldOnly) {
    std::string rule = NewRule();
    // The fixed 99 falls past both thresholds into the list-field branch, and no random number is
    // used up for it.
    int roll = listFieldOnly ? 99 : random_.Below(100);
    if (roll < 40) {
      AddCondition(rule, "True", "", 1, 1, 0, "Default");
    } else if (roll < 70) {
      std::string list = Numbered("L", listCount_++, 6);
      // NAC episodes carry no admission method.
      static const char* kFields[] = {"MAINSPEF", "TRETSPEF", "Age", "ADMIMETH"};
      // ADMIMETH stands last so that drawing from the first three leaves it out for NAC; a
      // reordering would break that.
      const char* field = kFields[random_.Below(nac ? 3 : 4)];
      int count = random_.Between(3, 12);
      for (int i = 0; i < count; ++i) {
        std::string code;
        // The field is told apart by its first letters: "Ag" means Age, any other "A" means
        // ADMIMETH, and the rest take specialties. A new field starting with A needs its own test
        // here.
        if (field[0] == 'A' && field[1] == 'g') {
          code = std::to_string(random_.Between(0, 100));
        } else if (field[0] == 'A') {
          code = kAdmissionMethods[static_cast<std::size_t>(
              random_.Below(static_cast<int>(kAdmissionMethods.size())))];
        } else {
          code = specialties_[static_cast<std::size_t>(
              random_.Below(static_cast<int>(specialties_.size())))];
        }
        AddListEntry(list, code, -1);
      }
      AddCondition(rule, "DataItemInList", field, 1, 1, 0, list);
    } else {
      bool diagnosis = random_.Chance(0.6);
      AddCondition(rule, "DataItemInList", diagnosis ? "Diagnosis" : "Procedure", 1, 20, 0,
                   NewList(diagnosis, random_.LogBetween(5, 100), 0));
    }
    return rule;
  }

  void BuildRuleKey(const char* mode, const std::string& key) {
    int entries = random_.Between(1, 4);
    for (int entry = 0; entry < entries; ++entry) {
      bool gateIsTrue = false;
      // The gate comes before its outputs because they need gateIsTrue, and all outputs of the
      // entry share this one gate rule.
      std::string gate = GateRule(gateIsTrue);
      int outputs = random_.Between(1, 3);
      for (int output = 0; output < outputs; ++output) {
        std::string line = ServiceLine(random_.Skewed(shape_.serviceLines, 1.5));
        // The empty column between service line and gate matches "unused" in the header. The label
        // joins key and entry, as in K00007/0, so rows of one entry carry the same label.
        triggers_ += std::string(mode) + ",Default," + key + "," +
                     OutputRule(mode[0] == 'N', gateIsTrue) + "," + line + ",," + gate + "," + key +
                     "/" + std::to_string(entry) + "\n";
      }
    }
  }

  // A code an episode carries: mostly a common one, now and then a rare one.
  const std::string& EpisodeCode(bool diagnosis) {
    const auto& codes = diagnosis ? diagnoses_ : procedures_;
    int head = diagnosis ? diagnosisHead_ : procedureHead_;
    // This chance is the main lever on how many episodes match a rule, since TailCode also
    // supplies the diagnosis and procedure lists of the rules.
    if (random_.Chance(0.009)) return TailCode(diagnosis);
    return codes[static_cast<std::size_t>(random_.Skewed(head, 2.5))];
  }

  template <typename Codes>
  const std::string& Pick(const Codes& codes) {
    // The container must not be empty, as Below would then divide by zero.
    return codes[static_cast<std::size_t>(random_.Below(static_cast<int>(codes.size())))];
  }

  // Starts with a comma, so it must follow another member of the object. A count of 0 still writes
  // the field, with an empty array.
  void AppendList(const char* name, bool diagnosis, int count, std::string& out) {
    out += ",\"";
    out += name;
    out += "\":[";
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += ',';
      out += '"';
      // Now and then a code outside the validation list.
      out += random_.Chance(0.002) ? std::string("X99X") : EpisodeCode(diagnosis);
      out += '"';
    }
    out += ']';
  }

  void AppendSpell(int number, std::string& out) {
    bool nac = random_.Chance(0.2);
    std::string id = Numbered("S", number, 8);
    // NAC spells have exactly one episode and APC spells 1 to 5, leaning towards 1: a Unit of 0.5
    // gives 1 + 1, two episodes.
    int episodes = nac ? 1 : 1 + random_.Skewed(5, 2.0);
    // Age and sex are drawn once for the spell, so all its episodes agree on them.
    std::string age = std::to_string(random_.Between(0, 100));
    const std::string& sex = kSexes[1 + static_cast<std::size_t>(random_.Below(2))];
    out += "{\"Group\":\"";
    out += nac ? "NAC" : "APC";
    out += "\",\"Spell\":{\"Id\":\"" + id + "\",\"Episodes\":[";
    for (int episode = 0; episode < episodes; ++episode) {
      if (episode > 0) out += ',';
      out += "{\"Id\":\"" + id + "E" + std::to_string(episode + 1) + "\",\"SpellId\":\"" + id +
             "\",\"PROCODET\":\"" + Numbered("R", random_.Below(220), 3) + "01\",\"Age\":\"" + age +
             "\",\"SEX\":\"" + sex + "\"";
      if (nac) {
        out += ",\"ATTENDED\":\"" + Pick(kAttended) + "\",\"REFSOURC\":\"" +
               Pick(kReferralSources) + "\"";
      } else {
        out += ",\"CLASSPAT\":\"" + std::string(random_.Chance(0.9) ? "1" : "2") +
               "\",\"ADMIMETH\":\"" + Pick(kAdmissionMethods) + "\"";
      }
      const std::string& specialty = Pick(specialties_);
      // Four in five episodes repeat the main specialty; the rest draw again and may still land on
      // the same one.
      out += ",\"MAINSPEF\":\"" + specialty + "\",\"TRETSPEF\":\"" +
             (random_.Chance(0.8) ? specialty : Pick(specialties_)) + "\"";
      AppendList("Diagnosis", true, 1 + random_.Skewed(20, 1.6), out);
      int procedures = random_.Skewed(13, 1.8);
      AppendList("Procedure", false, procedures, out);
      // Requires a procedure, so that position 0 in the trigger refers to an existing entry.
      if (procedures > 0 && random_.Chance(0.05)) {
        out += ",\"GateTriggerField\":\"Procedure\",\"GateTriggerPos\":\"0\"";
      }
      out += '}';
    }
    // The newline ends the request, as the workload holds one JSON object per line.
    out += "]}}\n";
  }

  const ReleaseShape shape_;
  Random random_;
  std::vector<std::string> specialties_;
  std::vector<std::string> diagnoses_;
  std::vector<std::string> procedures_;
  std::vector<std::string> approach_;
  std::vector<std::string> site_;
  int diagnosisHead_ = 0;
  int procedureHead_ = 0;
  // The list and rule counters run on across both modes, so no name is given out twice.
  int listCount_ = 0;
  int ruleCount_ = 0;
  std::string validation_;
  std::string lists_;
  std::string ruleDefs_;
  // Of the six texts only this one starts with a header row, so whoever reads it has to skip a
  // line.
  std::string triggers_ = "mode,set,ruleKey,outputRule,serviceLine,unused,gateRule,label\n";
  std::string npoc_;
  std::string outputCodes_;
};

}  // namespace

// Both paths are used as given. If a reference file fails, the workload is not started.
bool WriteRelease(const ReleaseShape& shape, const std::string& plainDir,
                  const std::string& workloadPath, std::string& error) {
  Generator generator(shape);
  generator.Build();
  return generator.WriteFiles(plainDir, error) && generator.WriteWorkload(workloadPath, error);
}

}  // namespace kelda_bench
