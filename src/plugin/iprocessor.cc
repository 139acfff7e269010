// The exported interface class: it has no data, so its special members only
// install the interface's virtual table.
#include "kelda/kelda_2223.h"

IProcessor::IProcessor() = default;
IProcessor::IProcessor(const IProcessor& other) = default;
IProcessor& IProcessor::operator=(const IProcessor& other) = default;
IProcessor::~IProcessor() = default;
