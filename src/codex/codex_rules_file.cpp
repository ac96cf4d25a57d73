/*
 * Removes a saved allow rule from the Codex rules file by exact text. The command prefix is
 * encoded into the line such a rule would have, the file is read and checked as UTF-8, and each
 * line equal to the rule is left out. The new contents are complete in memory before the file is
 * replaced, and a failure at an earlier step leaves the file as it was.
 */
#include "codex/codex_rules_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "errors/os_error.h"
#include "platform/descriptor_io.h"
#include "platform/unique_fd.h"
#include "state_files/replaced_file.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark::codex {
namespace {

constexpr std::string_view kReadFailed = "Could not read the saved Codex command rules: ";

std::expected<std::string, std::string> read_rules(const std::filesystem::path& file) {
  platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(std::string(kReadFailed) + os_error_text(errno));
  auto text = platform::read_descriptor(fd.get());
  if (!text) return std::unexpected(std::string(kReadFailed) + os_error_text(text.error()));
  if (!text::is_valid_utf8(*text)) {
    return std::unexpected(std::string(kReadFailed) + "stream did not contain valid UTF-8");
  }
  return std::move(*text);
}

}  // namespace

std::expected<std::string, std::string> encode_codex_rule_item(const std::string& element) {
  try {
    // Strict handling throws on invalid UTF-8 rather than substituting characters, which would
    // produce a rule for a different command. Letters outside ASCII stay unescaped, and this
    // matters because rules are compared as text.
    return nlohmann::json(element).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string("Could not encode the saved command rule: ") + error.what());
  }
}

// The prefix {"git", "push"} gives prefix_rule(pattern=["git", "push"], decision="allow"). The
// spacing is part of the match, so changing it here would make existing rules unfindable.
std::expected<std::string, std::string> codex_allow_rule_line(
    const std::vector<std::string>& command_prefix) {
  std::string pattern;
  for (const std::string& element : command_prefix) {
    auto encoded = encode_codex_rule_item(element);
    if (!encoded) return encoded;
    // An encoded element has at least its two quotes, so the pattern is empty only before the
    // first one.
    if (!pattern.empty()) pattern += ", ";
    pattern += *encoded;
  }
  return "prefix_rule(pattern=[" + pattern + "], decision=\"allow\")";
}

// Drops every copy of the rule, and gives nothing when there was none, so the caller can report
// that without writing. For example, "a\r\nRULE\nb\n" becomes "a\nb\n": the kept lines are joined
// with plain line feeds.
std::optional<std::string> text_without_rule(std::string_view text, std::string_view rule_line) {
  std::string kept;
  bool first = true;
  bool dropped = false;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Only a carriage return before a line feed belongs to the line ending; one at the very end of
    // the text is kept.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    // Surrounding space is ignored for the comparison alone; kept lines retain theirs.
    if (trim_unicode_space(line) == rule_line) {
      dropped = true;
      continue;
    }
    // A flag is used rather than testing kept for emptiness, because a blank first line leaves
    // kept empty and still needs its line feed.
    if (!first) kept += '\n';
    kept += line;
    first = false;
  }
  if (!dropped) return std::nullopt;
  // Restores the final line feed the loop consumed, except when nothing is left: removing the only
  // rule gives an empty file.
  if (text.ends_with('\n') && !kept.empty()) kept += '\n';
  return kept;
}

std::optional<std::filesystem::path> codex_rules_file_path() {
  const char* home = std::getenv("HOME");
  if (home == nullptr) home = std::getenv("USERPROFILE");
  if (home == nullptr) return std::nullopt;
  return std::filesystem::path(home) / ".codex" / "rules" / "default.rules";
}

std::expected<void, std::string> remove_codex_exec_policy_rule_work(
    const std::vector<std::string>& command_prefix) {
  if (command_prefix.empty() || std::ranges::any_of(command_prefix, &std::string::empty)) {
    return std::unexpected("The saved command rule is invalid.");
  }
  std::optional<std::filesystem::path> file = codex_rules_file_path();
  if (!file) return std::unexpected("Could not locate the Codex rules directory.");
  return remove_codex_rule_from_file(*file, command_prefix);
}

std::expected<void, std::string> remove_codex_rule_from_file(
    const std::filesystem::path& rules_file, const std::vector<std::string>& command_prefix,
    const std::optional<std::filesystem::path>& temp_base) {
  // Repeated here because this function can be called directly with a file. An empty prefix would
  // otherwise be searched for as pattern=[].
  if (command_prefix.empty() || std::ranges::any_of(command_prefix, &std::string::empty)) {
    return std::unexpected("The saved command rule is invalid.");
  }
  auto text = read_rules(rules_file);
  // A missing rules file ends here as a read failure, not as a rule that no longer exists.
  if (!text) return std::unexpected(text.error());
  auto rule = codex_allow_rule_line(command_prefix);
  if (!rule) return std::unexpected(rule.error());
  std::optional<std::string> kept = text_without_rule(*text, *rule);
  if (!kept) return std::unexpected("That saved command rule no longer exists.");
  auto written = temp_base ? replace_file_contents(rules_file, *kept, *temp_base)
                           : replace_file_contents(rules_file, *kept);
  if (!written) {
    return std::unexpected("Could not update the saved Codex command rules: " + written.error());
  }
  return {};
}

}  // namespace vellumark::codex
