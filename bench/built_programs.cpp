/*
 * Turns path macros, which must be defined when this is compiled, into strings callers own.
 */
#include "built_programs.h"

namespace vellumark::bench {

std::string built_application() { return VELLUMARK_APPLICATION; }
std::string stand_in_gh_program() { return STAND_IN_GH; }
std::string stand_in_codex_program() { return STAND_IN_CODEX; }

}  // namespace vellumark::bench
