/*
 * Turns a CSV header row into the layout that requests are built from, and judges what that header
 * means for a mode. ReadCsvHeader works in three passes: it settles which field each column names,
 * picks one winner among the columns that claim the same known field, then sorts the columns still
 * sent into single fields and number-ordered lists. JudgeCsvHeader and GuessModeFromHeader look
 * only at the reading it returns and at the schema, so it has to run before them. Nothing is kept
 * between calls; the known names are gathered anew by Known.
 */
#include "group_csv_header.h"

#include <algorithm>
#include <map>
#include <utility>

namespace kelda_tool {
namespace {

constexpr const char* kSpellId = "SpellId";

// Read by grouping, though the schema does not list them.
const char* const kExtraSingles[] = {"SpellId",   "GateTriggerField",    "GateTriggerPos",
                                     "DGVP",      "DominantServiceLine", "DominantNpoc",
                                     "Loopback1", "Loopback2",           "Loopback3"};
// Gets no "Old" twin from this table: Known adds those only for list fields found in the schema.
const char* const kExtraLists[] = {"ServiceLine"};

struct KnownFields {
  std::vector<std::string> singles;
  std::vector<std::string> lists;
};

// The comparison is case-sensitive and the first occurrence keeps its place, so a field shared by
// several modes is held once, where it was first met.
void AddOnce(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// Schema names go in before the extra ones. FindIgnoringCase returns the first match, so if two
// spellings differ only in case, the schema's is the one sent.
KnownFields Known(const GroupSchema& schema) {
  KnownFields known;
  for (const ModeSchema& mode : schema.modes) {
    for (const SchemaField& field : mode.episodeFields) {
      if (field.list) {
        AddOnce(known.lists, field.name);
        AddOnce(known.lists, field.name + "Old");
      } else {
        AddOnce(known.singles, field.name);
      }
    }
  }
  // Known whatever the schema holds, so a column headed "id" is sent as "Id".
  AddOnce(known.singles, "Id");
  for (const char* name : kExtraSingles) AddOnce(known.singles, name);
  for (const char* name : kExtraLists) AddOnce(known.lists, name);
  return known;
}

// The result points into `names`: it is good only while that vector lives and is not changed. Null
// means no match.
const std::string* FindIgnoringCase(const std::vector<std::string>& names,
                                    const std::string& name) {
  for (const std::string& known : names) {
    if (SameIgnoringCase(known, name)) return &known;
  }
  return nullptr;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

// How strongly a column claims its field.
enum class Claim { Loose = 0, Exact = 1, Mapped = 2 };

// What one header column was found to name. ReadCsvHeader makes one per column, in column order,
// so an index into its targets is also an index into `sent` and the header. `number` has a meaning
// only when `list` is true.
struct Target {
  std::size_t column = 0;
  std::string field;  // known field, or the header text for other columns
  bool list = false;
  std::uint64_t number = 0;
  bool known = false;
  Claim claim = Claim::Loose;
};

}  // namespace

bool SplitNumberedName(const std::string& header, std::string& name, std::uint64_t& number) {
  // The last underscore counts, so "A_B_3" gives "A_B" and 3. An underscore at the very start or
  // end leaves no name or no digits and is refused.
  std::size_t underscore = header.rfind('_');
  if (underscore == std::string::npos || underscore == 0 || underscore + 1 == header.size()) {
    return false;
  }
  std::size_t digits = header.size() - underscore - 1;
  // Nine digits give at most 999999999, so the sum below cannot overflow.
  if (digits > 9) return false;
  // Written even when a later character makes the split fail, whereas `name` is set only on
  // success: callers may use `number` only after true.
  number = 0;
  for (std::size_t i = underscore + 1; i < header.size(); ++i) {
    char c = header[i];
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  name = header.substr(0, underscore);
  return true;
}

std::vector<std::string> FieldsGroupingReads(const GroupSchema& schema) {
  KnownFields known = Known(schema);
  // Singles first, then lists. AddOnce checks within one vector only, so a name held in both would
  // come out twice.
  std::vector<std::string> all = known.singles;
  all.insert(all.end(), known.lists.begin(), known.lists.end());
  return all;
}

std::vector<std::string> ListFieldsGroupingReads(const GroupSchema& schema) {
  return Known(schema).lists;
}

CsvHeaderReading ReadCsvHeader(const CsvRow& header, const GroupSchema& schema,
                               const ColumnMap& map) {
  const KnownFields known = Known(schema);
  CsvHeaderReading reading;
  std::vector<Target> targets;
  for (std::size_t column = 0; column < header.size(); ++column) {
    const std::string& text = header[column];
    const std::string name = Trimmed(text);
    Target target;
    target.column = column;
    std::uint64_t number = 0;
    std::string base;
    const std::string* field = nullptr;
    // Rules see the header text untrimmed and come before any match by name. The rule's field is
    // taken as known without being looked up in `known`.
    if (const ColumnMap::Rule* rule = map.Match(text, number)) {
      target.field = rule->field;
      target.list = rule->numbered;
      target.number = number;
      target.known = true;
      target.claim = Claim::Mapped;
    } else if ((field = FindIgnoringCase(known.singles, name)) != nullptr) {
      target.field = *field;
      target.known = true;
      // Compared with the untrimmed text: for the field "SEX", the headers "sex" and " SEX" are
      // both Loose.
      target.claim = text == *field ? Claim::Exact : Claim::Loose;
    } else if (SplitNumberedName(name, base, number) &&
               (field = FindIgnoringCase(known.lists, base)) != nullptr) {
      target.field = *field;
      target.list = true;
      target.number = number;
      target.known = true;
      // The name must be spelled as the field and trimming must have removed nothing, so
      // "Diagnosis_2" is Exact but "diagnosis_2" and "Diagnosis_2 " are Loose.
      target.claim = text.compare(0, field->size(), *field) == 0 && text.size() == name.size()
                         ? Claim::Exact
                         : Claim::Loose;
    } else if (SplitNumberedName(text, base, number)) {
      // Split from the untrimmed text, so an unknown " Foo_1" becomes an element of the list "
      // Foo", while "Foo_1 " does not end in a digit and goes out as a single field.
      target.field = base;
      target.list = true;
      target.number = number;
    } else {
      target.field = text;
    }
    if (target.known && target.claim == Claim::Loose) {
      // Joins the field's own spelling to the number as written: " diagnosis_02 " gives
      // "Diagnosis" and "_02 ", trimmed to "Diagnosis_02" for the note.
      std::string canonical =
          target.list ? target.field + text.substr(text.rfind('_')) : target.field;
      reading.looseMatches.push_back(Quoted(text) + " as " + Trimmed(canonical));
    }
    if (target.known) {
      reading.fields.insert(target.field);
      reading.knownColumns.emplace_back(target.field, text);
    } else {
      reading.otherColumns.push_back(text);
    }
    targets.push_back(std::move(target));
  }

  // One column per known field or list element: the strongest claim, then
  // the first.
  std::map<std::pair<std::string, std::uint64_t>, std::size_t> winner;
  // Parallel to `targets`. Only a known column can lose its place here; columns of unknown fields
  // are not compared and stay sent.
  std::vector<bool> sent(targets.size(), true);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& target = targets[i];
    if (!target.known) continue;
    // Elements are told apart by value, not by text: "Diagnosis_1" and "Diagnosis_01" both give
    // the key ("Diagnosis", 1) and compete.
    auto key = std::make_pair(target.field, target.list ? target.number : 0);
    auto found = winner.find(key);
    if (found == winner.end()) {
      winner.emplace(key, i);
      continue;
    }
    std::size_t kept = found->second;
    std::size_t dropped = i;
    // Strictly greater, so equal claims keep the earlier column. With "sex" in column 1 and "SEX"
    // in column 2, Exact (1) beats Loose (0) and column 1 is dropped.
    if (target.claim > targets[kept].claim) std::swap(kept, dropped);
    found->second = kept;
    sent[dropped] = false;
    std::string what =
        target.list ? target.field + " element " + std::to_string(target.number) : target.field;
    reading.ambiguities.push_back("two columns for " + what + ": " +
                                  Quoted(header[targets[kept].column]) + " (column " +
                                  std::to_string(targets[kept].column + 1) + ") and " +
                                  Quoted(header[targets[dropped].column]) + " (column " +
                                  std::to_string(targets[dropped].column + 1) + "); " +
                                  Quoted(header[targets[dropped].column]) + " is not sent");
  }

  CsvLayout& layout = reading.layout;
  layout.columnCount = header.size();
  layout.columns = header;
  std::vector<std::vector<std::pair<std::uint64_t, std::size_t>>> numbered;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& target = targets[i];
    if (!sent[i]) continue;
    // Kept out of `singles` because BuildCsvRequest writes the "SpellId" of each episode itself;
    // listing it here too would give the key twice.
    if (target.known && !target.list && target.field == kSpellId) {
      if (!reading.hasSpellId) {
        layout.spellIdColumn = target.column;
        reading.hasSpellId = true;
      }
      continue;
    }
    if (!target.list) {
      layout.singles.push_back(CsvLayout::SingleField{target.field, target.column});
      continue;
    }
    auto list = std::find_if(layout.lists.begin(), layout.lists.end(),
                             [&](const CsvLayout::ListField& l) { return l.name == target.field; });
    // The index is taken before the push_back below, which may invalidate the iterator. For a new
    // list it equals the old size, which is where both `layout.lists` and `numbered` then grow.
    std::size_t index = static_cast<std::size_t>(list - layout.lists.begin());
    if (list == layout.lists.end()) {
      layout.lists.push_back(CsvLayout::ListField{target.field, {}});
      numbered.emplace_back();
    }
    numbered[index].emplace_back(target.number, target.column);
  }
  for (std::size_t i = 0; i < layout.lists.size(); ++i) {
    // Sorted by value, so element 10 follows element 2. Numbers only give the order: columns _1
    // and _3 alone become the first and second elements. Unknown lists may repeat a number, and
    // those keep their column order.
    std::stable_sort(numbered[i].begin(), numbered[i].end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : numbered[i]) layout.lists[i].columns.push_back(entry.second);
  }
  return reading;
}

CsvHeaderVerdict JudgeCsvHeader(const CsvHeaderReading& reading, const ModeSchema& mode) {
  CsvHeaderVerdict verdict;
  if (!reading.looseMatches.empty()) {
    verdict.notes.push_back("columns matched ignoring case and surrounding spaces: " +
                            Joined(reading.looseMatches));
  }
  for (const std::string& ambiguity : reading.ambiguities) verdict.notes.push_back(ambiguity);
  if (!reading.ambiguities.empty()) verdict.strictFailure = true;

  // What this mode's plug-in does not read: columns of no known field, and
  // those of fields that only another mode reads.
  const KnownFields known = Known(GroupSchema());
  std::vector<std::string> unread;
  for (const auto& column : reading.knownColumns) {
    std::string field = column.first;
    bool modeField = mode.Find(field) != nullptr;
    // "DiagnosisOld" counts as read when the mode has "Diagnosis"; the size test keeps a field
    // named just "Old" from matching an empty name.
    bool oldList = field.size() > 3 && field.compare(field.size() - 3, 3, "Old") == 0 &&
                   mode.Find(field.substr(0, field.size() - 3)) != nullptr;
    bool extra = FindIgnoringCase(known.singles, field) != nullptr ||
                 FindIgnoringCase(known.lists, field) != nullptr;
    if (!modeField && !oldList && !extra) unread.push_back(Quoted(column.second));
  }
  for (const std::string& column : reading.otherColumns) unread.push_back(Quoted(column));
  if (!unread.empty()) {
    verdict.notes.push_back("columns not read by the plug-in in " + mode.name +
                            ", passed on unchanged: " + Joined(unread));
  }

  std::vector<std::string> missing;
  std::vector<std::string> missingRequired;
  for (const SchemaField& field : mode.episodeFields) {
    // One element column is enough for a list field to count as present.
    if (reading.fields.count(field.name) != 0) continue;
    (field.required ? missingRequired : missing).push_back(field.name);
  }
  if (!missing.empty()) {
    verdict.notes.push_back(mode.name + " fields with no column: " + Joined(missing));
  }
  if (!missingRequired.empty()) {
    verdict.missingRequired =
        "required " + mode.name + " fields with no column: " + Joined(missingRequired) +
        "; every episode fails validation (--map FIELD=COLUMN names the column of a field)";
    verdict.strictFailure = true;
  }
  return verdict;
}

// `mode` is written only on success, `reason` in both cases.
bool GuessModeFromHeader(const CsvHeaderReading& reading, const GroupSchema& schema,
                         std::string& mode, std::string& reason) {
  std::vector<std::string> candidates;
  std::vector<std::string> seen;
  for (const ModeSchema& candidate : schema.modes) {
    // Fields of this mode that no other mode reads.
    std::vector<std::string> own;
    std::vector<std::string> present;
    for (const SchemaField& field : candidate.episodeFields) {
      bool shared = false;
      for (const ModeSchema& other : schema.modes) {
        // Modes are told apart by address, which works because both loops run over the same
        // vector.
        if (&other != &candidate && other.Find(field.name) != nullptr) shared = true;
      }
      if (shared) continue;
      own.push_back(field.name);
      if (reading.fields.count(field.name) != 0) present.push_back(field.name);
    }
    if (!present.empty()) {
      candidates.push_back(candidate.name);
      seen.push_back(candidate.name + " fields " + Joined(present));
    }
  }
  // Fields of two modes at once, or of none, decide nothing. `seen` runs parallel to `candidates`,
  // so its front describes the chosen mode.
  if (candidates.size() == 1) {
    mode = candidates.front();
    reason = "the header has " + seen.front();
    return true;
  }
  reason = candidates.empty() ? "the header has no field that only one mode reads"
                              : "the header has " + Joined(seen);
  return false;
}

}  // namespace kelda_tool
