#ifndef KELDA_PLUGIN_REQUEST_ANSWER_H_
#define KELDA_PLUGIN_REQUEST_ANSWER_H_

#include <cstdint>
#include <memory_resource>

#include "model/call_arena.h"
#include "modes/mode_processor.h"
#include "plugin/prepared_release.h"

namespace kelda {

// The whole of CS_Process after the buffer checks: reads `request`, groups
// it with `release` and writes the response into `buffer` by the buffer
// rule of the host header (FixedBufferStream). `trace` is null in the
// plug-in; a tool that explains a grouping passes its own, which sees every
// step and changes nothing. May throw std::bad_alloc; the caller answers
// for it. `bufferSize` is at least the plug-in's minimum. Everything the
// call needs comes from `memory`, which must outlive the call; the plug-in
// passes the call's arena.
uint32_t AnswerRequest(const PreparedRelease& release, const char* request, char* buffer,
                       uint32_t bufferSize, EvaluationTrace* trace,
                       std::pmr::memory_resource* memory = std::pmr::get_default_resource());

// The same in the call's `arena`, which the caller resets after the call:
// the request and the spell are not taken apart piece by piece, since the
// reset frees all of their memory at once.
uint32_t AnswerRequest(const PreparedRelease& release, const char* request, char* buffer,
                       uint32_t bufferSize, EvaluationTrace* trace, CallArena* arena);

}  // namespace kelda

#endif  // KELDA_PLUGIN_REQUEST_ANSWER_H_
