#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vellumark::platform::update {

// What a release's trusted comment vouches for: "version:<version> target:<target>", fields
// separated by single spaces. Other "name:value" fields may follow and are signed too, but only
// these two are read.
struct ReleaseClaim {
  std::string version;
  std::string target;
};

std::expected<ReleaseClaim, std::string> parse_release_claim(std::string_view trusted_comment);

}  // namespace vellumark::platform::update
