#ifndef KELDA_TESTS_SUPPORT_SAMPLE_DATA_H_
#define KELDA_TESTS_SUPPORT_SAMPLE_DATA_H_

#include <string>
#include <vector>

namespace kelda_test {

// The bundled sample: its six CSV sources (data/sample/), the folder the
// build enciphers them into, and the example spells (data/examples/).

// The enciphered sample folder, ending in '/', or "" when this build has
// none (cross builds without a native kelda to encipher it).
std::string SampleDataFolder();

// The folder of the six CSV sources, ending in '/'.
std::string SampleSourceFolder();

// The CSV source of the data file `dataFile` (a name of kelda::kDataFiles,
// "Lists.csv.enc" reads "Lists.csv"); "" when unreadable.
std::string SampleSource(const std::string& dataFile);

// The requests of data/examples/spells.jsonl, one a line, in file order.
std::vector<std::string> ExampleSpellRequests();

// The request of data/examples/spells.jsonl whose spell "Id" is `spellId`,
// as written there: "S0001" to "S0003" are APC, "S0004" and "S0005" NAC.
// An unknown Id aborts: the tests that name it cannot mean anything then.
std::string ExampleSpellRequest(const std::string& spellId);

}  // namespace kelda_test

#endif  // KELDA_TESTS_SUPPORT_SAMPLE_DATA_H_
