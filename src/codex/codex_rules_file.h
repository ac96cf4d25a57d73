#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark::codex {

// One element of a command prefix as a JSON string literal; "Could not encode the saved command
// rule: {}" when it is not UTF-8.
std::expected<std::string, std::string> encode_codex_rule_item(const std::string& element);

// `prefix_rule(pattern=[...], decision="allow")` for the prefix.
std::expected<std::string, std::string> codex_allow_rule_line(
    const std::vector<std::string>& command_prefix);

// The text without every line that, trimmed of white space, is the rule line; none when no line
// was. Line endings of the result are line feeds; a final one only when the text had one and
// something is left.
std::optional<std::string> text_without_rule(std::string_view text, std::string_view rule_line);

// The rules file under the home folder (HOME, else USERPROFILE): ".codex/rules/default.rules".
std::optional<std::filesystem::path> codex_rules_file_path();

// Removes the saved allow rule of the command prefix from the rules file.
std::expected<void, std::string> remove_codex_exec_policy_rule_work(
    const std::vector<std::string>& command_prefix);

// The same on the given file, its replacement written through temp files named from
// `temp_base` (none: beside the file).
std::expected<void, std::string> remove_codex_rule_from_file(
    const std::filesystem::path& rules_file, const std::vector<std::string>& command_prefix,
    const std::optional<std::filesystem::path>& temp_base = std::nullopt);

}  // namespace vellumark::codex
