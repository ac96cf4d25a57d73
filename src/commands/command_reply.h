#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "errors/app_error.h"
#include "errors/credential_guidance.h"
#include "records/json_writer.h"
#include "records/record_fields.h"

namespace vellumark {

// A command's answer: the reply's JSON text, or the one message string of a rejection.
using CommandOutcome = std::expected<std::string, std::string>;

// A reply the work encoded itself (the life-cycle commands time the encoding too), with the
// type of the record it holds.
template <class T>
struct Encoded {
  CommandOutcome outcome;
};

// What a work may give: a value, a value or a failure, or an encoded reply.
enum class ReplyForm { Value, Expected, Encoded };

template <class Reply>
struct ReplyTraits {
  using Value = Reply;
  static constexpr ReplyForm form = ReplyForm::Value;
};
template <class T, class E>
struct ReplyTraits<std::expected<T, E>> {
  using Value = T;
  static constexpr ReplyForm form = ReplyForm::Expected;
};
template <class T>
struct ReplyTraits<Encoded<T>> {
  using Value = T;
  static constexpr ReplyForm form = ReplyForm::Encoded;
};

// The record type a work's reply holds (void for null).
template <class Reply>
using ReplyValue = typename ReplyTraits<std::decay_t<Reply>>::Value;

inline std::string failure_message(const AppError& error) { return app_error_to_ui_message(error); }
inline std::string failure_message(std::string message) { return message; }

// A result that cannot be written (a path that is not UTF-8) is refused whole, never altered.
template <class T>
CommandOutcome encoded_reply(const T& value) {
  auto encoded = records::encode(value);
  if (!encoded) return std::unexpected(records::json_error_text(encoded.error()));
  return encoded;
}

// A work's reply as the command's answer.
template <class Reply>
CommandOutcome command_outcome(Reply reply) {
  using Traits = ReplyTraits<Reply>;
  if constexpr (Traits::form == ReplyForm::Encoded) {
    return std::move(reply.outcome);
  } else if constexpr (Traits::form == ReplyForm::Expected) {
    if (!reply) return std::unexpected(failure_message(std::move(reply).error()));
    if constexpr (std::is_void_v<typename Traits::Value>) {
      return "null";
    } else {
      return encoded_reply(*reply);
    }
  } else {
    return encoded_reply(reply);
  }
}

}  // namespace vellumark
