#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/update/semantic_version.h"

namespace vellumark::platform::update {

// One download of a release: where it lies and the text of its detached signature file.
struct ReleaseDownload {
  std::string url;  // always "https://..."
  std::string signature;
};

// The answer of the update server, as docs/update-manifest.md describes it.
struct ReleaseManifest {
  std::string version;
  SemanticVersion version_parts;
  std::string date;
  std::optional<std::string> notes;
  std::map<std::string, ReleaseDownload> targets;  // by target, "linux-x86_64"
};

// Strict: unknown or missing members, wrong types, a malformed version or date, an address
// that is not HTTPS all fail with a text that says which.
std::expected<ReleaseManifest, std::string> parse_release_manifest(std::string_view json_text);

}  // namespace vellumark::platform::update
