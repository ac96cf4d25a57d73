/*
 * Hands out paths fixed at compile time through macros, each turned into a filesystem path on
 * every call.
 */
#include "built_programs.h"

namespace vellumark::e2e {

std::filesystem::path automation_program() { return VELLUMARK_AUTOMATION_BINARY; }
std::filesystem::path automation_next_program() { return VELLUMARK_AUTOMATION_NEXT_BINARY; }
std::filesystem::path artifacts_folder() { return VELLUMARK_E2E_ARTIFACTS; }
std::filesystem::path accessibility_engine_script() { return VELLUMARK_AXE_SCRIPT; }

}  // namespace vellumark::e2e
