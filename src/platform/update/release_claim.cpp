/*
 * Reads the version and target out of a signature's trusted comment, one space-separated field at
 * a time. Anything ambiguous fails, since callers compare the two values exactly with what they
 * expect.
 */
#include "platform/update/release_claim.h"

#include <optional>

namespace vellumark::platform::update {

std::expected<ReleaseClaim, std::string> parse_release_claim(std::string_view trusted_comment) {
  std::optional<std::string> version;
  std::optional<std::string> target;
  std::string_view rest = trusted_comment;
  while (!rest.empty()) {
    std::size_t end = rest.find(' ');
    // Without a further space, end is npos and the field is all that remains. Two spaces in a row
    // give an empty field, which has no colon and is refused.
    std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    std::size_t colon = field.find(':');
    if (colon == std::string_view::npos || colon == 0) {
      return std::unexpected("the release's trusted comment is not a list of name:value fields");
    }
    // The first colon splits the field, so "version:1:2" has the value "1:2".
    std::string_view name = field.substr(0, colon);
    std::string value(field.substr(colon + 1));
    std::optional<std::string>* slot = name == "version"  ? &version
                                       : name == "target" ? &target
                                                          : nullptr;
    // Fields with other names are skipped before the duplicate check, so they may repeat.
    if (slot == nullptr) continue;
    if (slot->has_value()) {
      return std::unexpected("the release's trusted comment names its " + std::string(name) +
                             " twice");
    }
    *slot = std::move(value);
  }
  if (!version || version->empty() || !target || target->empty()) {
    return std::unexpected("the release's trusted comment does not name its version and target");
  }
  return ReleaseClaim{std::move(*version), std::move(*target)};
}

}  // namespace vellumark::platform::update
