/*
 * Parses version texts and orders the results. Parsing cuts the text from the outside in: build
 * metadata first, then the pre-release part, then the three numbers. The comparison relies on what
 * parsing guarantees, above all that numeric identifiers have no leading zeros, so a
 * SemanticVersion filled by hand must keep to that too.
 */
#include "platform/update/semantic_version.h"

#include <charconv>

namespace vellumark::platform::update {
namespace {

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool identifier_chars(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::optional<unsigned long long> number(std::string_view text) {
  // "0" is accepted but "01" is not.
  if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  unsigned long long value = 0;
  // A number too large for the type gives an error here, so the whole version is refused instead
  // of wrapping.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    // Empty parts are kept, so "1..2" gives "1", "" and "2", and callers can refuse the empty one.
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool a_numeric = all_digits(a);
  bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    // Without leading zeros the longer number is the larger: "10" beats "9" by length. Nothing is
    // converted, so identifiers of any length compare without overflow.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
  if (auto order = major <=> other.major; order != 0) return order;
  if (auto order = minor <=> other.minor; order != 0) return order;
  if (auto order = patch <=> other.patch; order != 0) return order;
  // A release ranks above every pre-release of the same numbers.
  if (prerelease.empty() != other.prerelease.empty()) {
    return prerelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  // The first differing identifier decides: "beta.2" sorts before "beta.11".
  for (std::size_t i = 0; i < prerelease.size() && i < other.prerelease.size(); ++i) {
    if (auto order = compare_identifier(prerelease[i], other.prerelease[i]); order != 0) {
      return order;
    }
  }
  // When all shared identifiers are equal the shorter list comes first, so "1.0.0-alpha" precedes
  // "1.0.0-alpha.1".
  return prerelease.size() <=> other.prerelease.size();
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  // The metadata must go first because it may hold a hyphen: in "1.0.0+a-b" the search for a dash
  // would otherwise cut inside it. It is checked but not stored.
  if (std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    for (std::string_view part : split(text.substr(plus + 1), '.')) {
      if (!identifier_chars(part)) return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  std::string_view core = text;
  SemanticVersion version;
  // Only the first dash separates, so "1.0.0-x-y" has the single identifier "x-y".
  if (std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    core = text.substr(0, dash);
    for (std::string_view part : split(text.substr(dash + 1), '.')) {
      if (!identifier_chars(part)) return std::nullopt;
      if (all_digits(part) && part.size() > 1 && part[0] == '0') return std::nullopt;
      version.prerelease.emplace_back(part);
    }
  }
  std::vector<std::string_view> numbers = split(core, '.');
  if (numbers.size() != 3) return std::nullopt;
  auto major = number(numbers[0]);
  auto minor = number(numbers[1]);
  auto patch = number(numbers[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace vellumark::platform::update
