/*
 * Gives the whole command tree a version flag and catches mistyped subcommand names.
 * CheckSubcommandNames follows the words of the command line down the tree and, at the first
 * unknown one, asks NearestName for a suggestion among the names at that level. NearestName ranks
 * candidates by edit distance on lower-cased text.
 */
#include "command_line_habits.h"

#include <algorithm>
#include <cstdio>

namespace kelda_tool {
namespace {

// Levenshtein distance kept in a single row: before row[j] is overwritten, `above` saves it to
// serve as the diagonal of the next column. "grup" to "group" gives 1, one insertion.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

}  // namespace

void AddVersionEverywhere(CLI::App& app, const std::string& version) {
  app.set_version_flag("--version", version,
                       "Print the tool's, the plug-in's and the commit's version");
  // The empty filter yields all subcommands, not just parsed ones. One registered after this call
  // gets no flag.
  for (CLI::App* sub : app.get_subcommands({})) AddVersionEverywhere(*sub, version);
}

std::string NearestName(const std::string& word, const std::vector<std::string>& candidates) {
  std::string best;
  // Starting at 3 with a strict comparison admits at most two edits, and on a tie the earlier
  // candidate stays.
  std::size_t bestDistance = 3;
  for (const std::string& candidate : candidates) {
    const std::string a = Lower(word);
    const std::string b = Lower(candidate);
    std::size_t distance = EditDistance(a, b);
    // A prefix of two or more letters counts as one edit at most: "sch" is three edits from
    // "schema" but is still suggested.
    if (a.size() >= 2 && b.compare(0, a.size(), a) == 0)
      distance = std::min<std::size_t>(distance, 1);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
    }
  }
  return best;
}

bool CheckSubcommandNames(const CLI::App& app, const std::vector<std::string>& arguments) {
  const CLI::App* command = &app;
  std::string path = app.get_name();
  for (const std::string& argument : arguments) {
    const auto subs = command->get_subcommands({});
    if (subs.empty()) return true;  // the rest is the subcommand's own
    // Options do not move the walk; the next plain word is still looked up at the same level.
    if (argument.empty() || argument[0] == '-') continue;
    std::vector<std::string> names;
    const CLI::App* next = nullptr;
    for (const CLI::App* sub : subs) {
      names.push_back(sub->get_name());
      if (sub->get_name() == argument) next = sub;
    }
    if (next == nullptr) {
      const std::string nearest = NearestName(argument, names);
      std::fprintf(stderr, "%s: unknown subcommand \"%s\"%s (`%s --help` lists them)\n",
                   path.c_str(), argument.c_str(),
                   nearest.empty() ? "" : ("; did you mean \"" + nearest + "\"?").c_str(),
                   path.c_str());
      return false;
    }
    command = next;
    path += " " + argument;
  }
  return true;
}

}  // namespace kelda_tool
