/*
 * Reads version numbers out of free text and asks an executable for its version line. Parsing
 * turns the text into valid UTF-8, cuts it into tokens and takes the first one that yields at
 * least major and minor numbers. Reading runs a child process and checks in turn that it ran, that
 * it ended in time, that it exited with success and that it printed something. It hands back the
 * line as text, so a caller who wants numbers passes that line on to the parser.
 */
#include "git_command/tool_version.h"

#include <charconv>
#include <vector>

#include <fmt/format.h>

#include "errors/os_error.h"
#include "git_command/background_command.h"
#include "git_command/tool_search_path.h"
#include "platform/child_run.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// Splits valid UTF-8 text at white space, dropping empty tokens.
std::vector<std::string_view> tokens_of(std::string_view text) {
  // The tokens are views into `text`, so the string behind it must outlive them.
  std::vector<std::string_view> tokens;
  while (!text.empty()) {
    text.remove_prefix(leading_unicode_space(text));
    std::size_t end = 0;
    while (end < text.size() && leading_unicode_space(text.substr(end)) == 0) {
      // Step over one whole character: bytes of the form 10xxxxxx continue the one before. The
      // white-space test above thus never starts in the middle of a character.
      std::size_t step = 1;
      while (end + step < text.size() &&
             (static_cast<unsigned char>(text[end + step]) & 0xC0) == 0x80) {
        ++step;
      }
      end += step;
    }
    // Trailing white space leaves `end` at 0, and then no token is added.
    if (end > 0) tokens.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return tokens;
}

// The whole piece must be digits that fit 32 bits: an empty piece, as in "2..1", and 4294967296
// both give none.
std::optional<std::uint32_t> number_of(std::string_view piece) {
  if (piece.empty()) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// Takes digits and dots from the first digit on. In "2.45.1.windows.1" the run is "2.45.1.", cut
// into "2", "45", "1" and "", and the fourth piece is ignored. A missing third piece means patch
// 0, but one that is no number rejects the token.
std::optional<ToolVersion> version_in_token(std::string_view token) {
  std::size_t digit = token.find_first_of("0123456789");
  if (digit == std::string_view::npos) return std::nullopt;
  std::size_t end = token.find_first_not_of("0123456789.", digit);
  std::string_view run = token.substr(digit, end == std::string_view::npos ? end : end - digit);
  std::vector<std::string_view> pieces;
  std::size_t at = 0;
  for (;;) {
    std::size_t dot = run.find('.', at);
    pieces.push_back(run.substr(at, dot == std::string_view::npos ? dot : dot - at));
    if (dot == std::string_view::npos) break;
    at = dot + 1;
  }
  if (pieces.size() < 2) return std::nullopt;
  auto major = number_of(pieces[0]);
  auto minor = number_of(pieces[1]);
  if (!major || !minor) return std::nullopt;
  std::uint32_t patch = 0;
  if (pieces.size() >= 3) {
    auto parsed = number_of(pieces[2]);
    if (!parsed) return std::nullopt;
    patch = *parsed;
  }
  return ToolVersion{*major, *minor, patch};
}

std::string first_line(std::string_view bytes) {
  std::string text = text::to_utf8_lossy(bytes);
  std::string_view line(text);
  line = line.substr(0, line.find('\n'));
  // Returns a copy, since `line` points into the local `text`.
  return std::string(trim_unicode_space(line));
}

}  // namespace

std::optional<ToolVersion> parse_tool_version(std::string_view text) {
  std::string valid = text::to_utf8_lossy(text);
  // A token with digits but no dot does not end the search: "git2 version 2.45" passes over "git2"
  // and gives 2.45.0.
  for (std::string_view token : tokens_of(valid)) {
    if (auto version = version_in_token(token)) return version;
  }
  return std::nullopt;
}

std::expected<std::string, std::string> read_tool_version(const std::string& executable,
                                                          std::chrono::milliseconds limit) {
  platform::ChildCommand command = background_command_for_path(executable);
  command.arg("--version");
  command.set_env("PATH", tool_search_path());
  command.stdin_from(platform::ChildInput::Null);
  platform::ChildRunOptions options;
  options.time_limit = limit;
  options.end_group_after_exit = true;
  options.tick_interval = std::chrono::milliseconds(20);
  auto run = platform::run_child(command, options);
  if (!run) {
    // Only the start stage is reported with the system's error text; other failures get a general
    // message.
    if (run.error().stage == platform::ChildRunError::Stage::Start) {
      return std::unexpected(fmt::format("Could not run {} to read its version: {}", executable,
                                         os_error_text(run.error().error_number)));
    }
    return std::unexpected("Could not read the executable version.");
  }
  // Tested before the exit status, so that a run cut short by the limit is not reported as a
  // failed check. The message shows whole seconds: 5000 ms prints as 5.
  if (run->ending == platform::ChildEnding::TimedOut) {
    return std::unexpected(fmt::format("Version check for {} timed out after {} seconds.",
                                       executable, limit.count() / 1000));
  }
  if (!run->status.success()) {
    std::string reason = first_line(run->stderr_bytes);
    if (reason.empty()) return std::unexpected("Version check failed.");
    return std::unexpected("Version check failed: " + reason);
  }
  // Trimmed before the cut, so leading blanks do not use up the 160 characters. Exit code 0 with a
  // blank first line still counts as a failure below.
  std::string version(text::first_characters(first_line(run->stdout_bytes), 160));
  if (version.empty()) return std::unexpected("The executable returned no version.");
  return version;
}

}  // namespace vellumark
