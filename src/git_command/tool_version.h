#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

struct ToolVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;

  auto operator<=>(const ToolVersion&) const = default;
};

// The first white-space separated token that holds "major.minor[.patch]" from its first
// digit on ("git version 2.45.1.windows.1" gives 2.45.1, "v1.2" gives 1.2.0).
std::optional<ToolVersion> parse_tool_version(std::string_view text);

// Runs the executable with "--version" (tool search path as PATH, no input) for at most
// `limit` and gives the first line of its output, trimmed and cut to 160 characters.
std::expected<std::string, std::string> read_tool_version(const std::string& executable,
                                                          std::chrono::milliseconds limit);

}  // namespace vellumark
