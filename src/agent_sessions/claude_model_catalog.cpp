/*
 * Works out which models an installed Claude Code can be offered, and cuts the model option's
 * block out of help text. The catalog reader walks down to the model list, then filters each entry
 * by its id and by its minimum version, using the dotted version parser for both sides of the
 * comparison.
 */
#include "agent_sessions/claude_model_catalog.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "agent_sessions/json_lookups.h"
#include "text/unicode_space.h"

namespace vellumark::agent_sessions {
namespace {

using Json = nlohmann::json;

std::optional<std::uint32_t> version_piece(std::string_view piece) {
  // One plus sign is allowed, so "+2" reads as 2, but "++2" fails the digit check.
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  if (!std::ranges::all_of(piece, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // Digits alone can still overflow: 4294967296 does not fit 32 bits and is refused.
  if (error != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// A line that starts an option other than "--model" ends the model's block.
bool starts_other_option(std::string_view line) {
  line.remove_prefix(leading_unicode_space(line));
  // The option may appear anywhere in the line, so "-m, --model" does not end the block.
  return line.starts_with('-') && line.find("--model") == std::string_view::npos;
}

}  // namespace

std::optional<std::vector<std::uint32_t>> parse_dotted_version(std::string_view text) {
  std::vector<std::uint32_t> numbers;
  for (std::size_t start = 0;;) {
    const std::size_t dot = text.find('.', start);
    // Without a further dot the count is npos, which takes the rest. For "2.1.0" the pieces start
    // at 0, 2 and 4; "2." leaves an empty last piece and fails.
    auto piece =
        version_piece(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (!piece) return std::nullopt;
    numbers.push_back(*piece);
    if (dot == std::string_view::npos) return numbers;
    start = dot + 1;
  }
}

std::vector<std::string> read_claude_model_catalog(std::string_view catalog,
                                                   std::string_view installed_version) {
  std::vector<std::string> models;
  // With exceptions switched off, malformed text yields a discarded value, which is tested next.
  const Json document = Json::parse(catalog, nullptr, false);
  if (document.is_discarded()) return models;
  const Json* section = member(document, "catalog");
  const Json* config = section != nullptr ? member(*section, "config") : nullptr;
  const Json* listed = config != nullptr ? member(*config, "models") : nullptr;
  if (listed == nullptr || !listed->is_array()) return models;
  const auto installed = parse_dotted_version(installed_version);
  for (const Json& model : *listed) {
    const Json* id = member(model, "id");
    if (id == nullptr || !id->is_string()) continue;
    const std::string& name = id->get_ref<const std::string&>();
    if (!name.starts_with("claude-")) continue;
    if (const Json* minimum = member(model, "min_claude_code_version");
        minimum != nullptr && minimum->is_string()) {
      const auto needed = parse_dotted_version(minimum->get_ref<const std::string&>());
      // An unreadable version on either side drops the model, but only when it names a minimum.
      // Installed "2.1" is below a needed "2.1.0", since a prefix compares lower.
      if (!installed || !needed || *installed < *needed) continue;
    }
    if (std::ranges::find(models, name) != models.end()) continue;
    models.push_back(name);
  }
  return models;
}

std::vector<std::string> collect_model_option_help_lines(std::span<const std::string_view> lines) {
  std::vector<std::string> block;
  if (lines.empty() || starts_other_option(lines.front())) return block;
  block.emplace_back(lines.front());
  for (std::string_view line : lines.subspan(1)) {
    if (starts_other_option(line)) break;
    block.emplace_back(line);
  }
  return block;
}

}  // namespace vellumark::agent_sessions
