#pragma once

// "v~next": the next semantic version after the highest matching tag the target contains,
// bumped by the conventional-commit messages written since. Nothing is written.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "branch_actions/actions/branch_records.h"
#include "errors/app_error.h"

namespace vellumark {

struct TagShorthandTemplate {
  std::string prefix;
  std::string suffix;
  bool operator==(const TagShorthandTemplate&) const = default;
};

struct SemanticVersion {
  std::optional<std::string> pre_release;
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  bool operator==(const SemanticVersion&) const = default;
};

struct VersionedTag {
  std::string name;
  SemanticVersion version;
};

enum class VersionBump { Patch, Minor, Major };

Result<TagShorthandResolution> resolve_tag_shorthand_work(const std::filesystem::path& path,
                                                          const std::string& input,
                                                          const std::string& target);

// At the first "~next"; else the first "~+"; else the first U+02DC followed by "+".
std::optional<TagShorthandTemplate> split_tag_shorthand(std::string_view input);
std::optional<VersionedTag> parse_versioned_tag_name(const TagShorthandTemplate& shorthand,
                                                     std::string_view name);
// Negative, zero or positive as `a` ranks below, equal to or above `b`.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);
// The level one commit message asks for.
VersionBump message_bump(std::string_view message, const TagShorthandTemplate& shorthand);
SemanticVersion next_tag_version(const SemanticVersion& base, VersionBump bump);
std::string format_tag_version(const SemanticVersion& version);

}  // namespace vellumark
