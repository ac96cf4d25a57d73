#pragma once

// The whitespace mode a patch command is asked for, as the patch readers take it.

#include "history/inspection/patch_records.h"
#include "records/argument_types.h"

namespace vellumark {

// The two enums list the same modes in the same order.
inline PatchWhitespace whitespace_of(contract::PatchWhitespace whitespace) {
  return static_cast<PatchWhitespace>(whitespace);
}

}  // namespace vellumark
