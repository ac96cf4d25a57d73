#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark::agent_sessions {

// A version of dot-separated unsigned 32-bit numbers ("2.1.0"); none when any piece is not one
// ("2.1.0-beta", "2.x", ""). Compared number by number, a prefix below the longer version.
std::optional<std::vector<std::uint32_t>> parse_dotted_version(std::string_view text);

// The model ids a cached Claude Code model catalog offers to the installed version: "claude-"
// ids of "catalog"."config"."models" in order, without repeats, each whose minimum version
// (when it names one) the installed version reaches. Text that is not a catalog gives none.
std::vector<std::string> read_claude_model_catalog(std::string_view catalog,
                                                   std::string_view installed_version);

// The block of Claude Code's help text that describes "--model": the lines from the option's
// own line (the first given) up to the next line that starts another option.
std::vector<std::string> collect_model_option_help_lines(std::span<const std::string_view> lines);

}  // namespace vellumark::agent_sessions
