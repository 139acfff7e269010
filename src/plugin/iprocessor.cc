// The exported interface class: it has no data, so its special members only
// install the interface's virtual table.
#include "kelda/kelda_2223.h"

IProcessor::IProcessor() = default;
IProcessor::IProcessor(const IProcessor& other) = default;
IProcessor& IProcessor::operator=(const IProcessor& other) = default;
IProcessor::~IProcessor() = default;

#if defined(_WIN32)

// A host's `delete` lands here; the library keeps ownership.
void* IProcessor::DeletingDestructor(unsigned int /*flags*/) { return this; }

// The special members under the platform compiler's names (kelda_2223.def).
// That compiler's constructors return `this`, which GCC's do not, so thin
// entry points adapt GCC's. Its name for a table denotes the first slot,
// while GCC's table object starts two words earlier (offset to top, type
// information), so the table gets a second name at that slot. Only the
// export uses that name: within this file the assembler would misplace it.
static_assert(sizeof(void*) == 4, "the table alias and the .def file are for 32-bit x86");
asm(".globl _KeldaIProcessorVtable\n"
    ".set _KeldaIProcessorVtable, __ZTV10IProcessor+8\n");

extern "C" {

// GCC applies thiscall to these non-members as asked, but warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"

// IProcessor::IProcessor(), reached by its symbol since an abstract class
// cannot be constructed by name.
void __thiscall KeldaIProcessorGccConstruct(IProcessor* self) asm("__ZN10IProcessorC1Ev");

IProcessor* __thiscall KeldaIProcessorConstruct(IProcessor* self) {
  KeldaIProcessorGccConstruct(self);
  return self;
}

// Copying copies nothing, so a copy is constructed like a new object.
IProcessor* __thiscall KeldaIProcessorCopyConstruct(IProcessor* self, const IProcessor* /*other*/) {
  KeldaIProcessorGccConstruct(self);
  return self;
}

IProcessor* __thiscall KeldaIProcessorAssign(IProcessor* self, const IProcessor* /*other*/) {
  return self;
}

#pragma GCC diagnostic pop

}  // extern "C"

#endif  // _WIN32
