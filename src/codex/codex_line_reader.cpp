/*
 * Turns the platform reader's results into checked text lines or Codex failures. A timeout keeps
 * its own kind, so that callers can tell it from a broken stream, whose reason is given as text.
 */
#include "codex/codex_line_reader.h"

#include "errors/os_error.h"
#include "text/utf8.h"

namespace vellumark::codex {
namespace {

CodexReadFailure failure(std::string text) {
  return {CodexReadFailure::Kind::Failed, std::move(text)};
}

CodexReadFailure failure_of(const platform::LineReadFailure& failed) {
  using Kind = platform::LineReadFailure::Kind;
  switch (failed.kind) {
    case Kind::TimedOut:
      return {CodexReadFailure::Kind::TimedOut, ""};
    case Kind::TooLong:
      // Spells out kLongestCodexLine, so the two must change together.
      return failure("a line was longer than 256 MiB");
    case Kind::Failed:
    case Kind::Woken:
      break;
  }
  return failure(os_error_text(failed.error));
}

}  // namespace

std::expected<std::optional<std::string>, CodexReadFailure> CodexLineReader::next_line(
    std::optional<Clock::time_point> deadline) {
  auto line = lines_.next_line(deadline);
  if (!line) return std::unexpected(failure_of(line.error()));
  // At the end of the stream there is no line to check, and the empty optional passes through.
  if (*line && !text::is_valid_utf8(**line)) {
    return std::unexpected(failure("stream did not contain valid UTF-8"));
  }
  return std::move(*line);
}

}  // namespace vellumark::codex
