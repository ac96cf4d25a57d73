/*
 * Checks repository names and escapes text for REST paths, both resting on one ASCII character
 * test that does not depend on the locale.
 */
#include "hosting/repository_identity.h"

#include <algorithm>

#include <fmt/format.h>

namespace vellumark::hosting {
namespace {

bool ascii_alphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool repository_part(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  return std::ranges::all_of(
      part, [](char c) { return ascii_alphanumeric(c) || c == '-' || c == '.' || c == '_'; });
}

}  // namespace

std::expected<std::string, std::string> validate_github_repository(std::string_view repository) {
  std::size_t slash = repository.find('/');
  // Cutting at the first slash is enough: "a/b/c" leaves "b/c" as the second part, and
  // repository_part refuses its slash.
  bool valid = slash != std::string_view::npos && repository_part(repository.substr(0, slash)) &&
               repository_part(repository.substr(slash + 1));
  if (!valid) return std::unexpected(std::string("Unsupported GitHub repository mapping."));
  return std::string(repository);
}

std::string percent_encode_component(std::string_view text) {
  std::string encoded;
  encoded.reserve(text.size());
  for (char c : text) {
    if (ascii_alphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += c;
    } else {
      // The cast keeps bytes from 0x80 up from being formatted as negative numbers where char is
      // signed; "é" in UTF-8 becomes "%C3%A9".
      encoded += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  return encoded;
}

}  // namespace vellumark::hosting
