#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark::platform::update {

// "MAJOR.MINOR.PATCH", optionally followed by "-" and dot-separated pre-release identifiers and
// by "+" and build metadata, which takes no part in ordering.
struct SemanticVersion {
  unsigned long long major = 0;
  unsigned long long minor = 0;
  unsigned long long patch = 0;
  std::vector<std::string> prerelease;

  // Precedence as semantic versioning orders it: a pre-release sorts before its release,
  // numeric identifiers numerically and before alphanumeric ones.
  std::strong_ordering operator<=>(const SemanticVersion& other) const;
  bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }
};

// Nullopt for anything but a well-formed version (no leading zeros, no empty identifier).
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace vellumark::platform::update
