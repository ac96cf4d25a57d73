#pragma once

#include <expected>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "commands/command_failure.h"
#include "errors/app_error.h"
#include "errors/credential_guidance.h"
#include "records/json_writer.h"
#include "records/record_fields.h"

namespace vellumark {

// A command's answer: the reply's JSON text, or the one message string of a rejection.
using CommandOutcome = std::expected<std::string, std::string>;

// The answer with the kind of its failure, when the work failed with an AppError.
struct CommandAnswer {
  CommandOutcome outcome;
  std::optional<FailureKind> failure_kind;
};

// A reply the work encoded itself (the life-cycle commands time the encoding too), with the
// type of the record it holds.
template <class T>
struct Encoded {
  CommandAnswer answer;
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

inline std::optional<FailureKind> failure_kind(const AppError& error) {
  return FailureKind::of(error);
}
inline std::optional<FailureKind> failure_kind(const std::string&) { return std::nullopt; }

// A work's reply as the command's answer.
template <class Reply>
CommandAnswer command_answer(Reply reply) {
  using Traits = ReplyTraits<Reply>;
  if constexpr (Traits::form == ReplyForm::Encoded) {
    return std::move(reply.answer);
  } else if constexpr (Traits::form == ReplyForm::Expected) {
    if (!reply) {
      std::optional<FailureKind> kind = failure_kind(reply.error());
      return {std::unexpected(failure_message(std::move(reply).error())), kind};
    }
    if constexpr (std::is_void_v<typename Traits::Value>) {
      return {"null", std::nullopt};
    } else {
      return {encoded_reply(*reply), std::nullopt};
    }
  } else {
    return {encoded_reply(reply), std::nullopt};
  }
}

template <class Reply>
CommandOutcome command_outcome(Reply reply) {
  return command_answer(std::move(reply)).outcome;
}

}  // namespace vellumark
