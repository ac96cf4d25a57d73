#pragma once

#include <expected>
#include <type_traits>

#include "commands/command_context.h"
#include "errors/app_error.h"
#include "errors/credential_guidance.h"
#include "records/json_writer.h"

namespace vellumark {

// The reply of a command's work: an AppError reaches the interface as its one message, and a
// result that cannot be written (a path that is not UTF-8) is refused whole, never altered.
template <typename T, typename Encode>
CommandOutcome reply_with(const Result<T>& result, Encode encode) {
  if (!result) return std::unexpected(app_error_to_ui_message(result.error()));
  CommandOutcome encoded;
  if constexpr (std::is_void_v<T>) {
    encoded = encode();
  } else {
    encoded = encode(*result);
  }
  if (!encoded) return std::unexpected(records::json_error_text(encoded.error()));
  return encoded;
}

}  // namespace vellumark
