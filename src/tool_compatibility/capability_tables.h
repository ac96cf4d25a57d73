#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "git_command/tool_version.h"

namespace vellumark {

// What the application may rely on for one capability; evidence only ever holds the first three.
enum class CapabilitySupport { supported, unsupported, unverified, disabled, missing };
std::string_view capability_support_name(CapabilitySupport support);

// Versions from `start` (inclusive) to `end` (exclusive).
struct VersionRange {
  ToolVersion start;
  ToolVersion end;
};

// One feature the application uses from an external program.
struct CapabilitySpec {
  std::optional<ToolVersion> minimum;
  std::string_view id;
  std::string_view label;
  std::span<const VersionRange> incompatible;
  // True: recorded evidence wins over the version rules; false: the version alone decides.
  bool evidence_decides = true;
};

// The public GitHub service the GitHub CLI check asks about, and its REST API host.
inline constexpr std::string_view kGithubHost = "github.com";
inline constexpr std::string_view kGithubApiHost = "api.github.com";

std::span<const CapabilitySpec> git_capabilities();
std::span<const CapabilitySpec> claude_capabilities();
std::span<const CapabilitySpec> codex_capabilities();
std::span<const CapabilitySpec> gh_capabilities();

}  // namespace vellumark
