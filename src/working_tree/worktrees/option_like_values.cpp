/*
 * Turns a value that starts with "-" into a refusal quoting its label and text; an empty value
 * passes.
 */
#include "working_tree/worktrees/option_like_values.h"

#include <fmt/format.h>

namespace vellumark {

Result<void> refuse_option_like(std::string_view label, std::string_view value) {
  if (!value.starts_with('-')) return {};
  return std::unexpected(
      AppError::refused(fmt::format("{} `{}` must not begin with \"-\"", label, value)));
}

}  // namespace vellumark
