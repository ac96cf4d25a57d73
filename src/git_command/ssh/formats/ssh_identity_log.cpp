#include "git_command/ssh/formats/ssh_identity_log.h"

#include <algorithm>
#include <cctype>

#include "git_command/ssh/formats/base64_digest.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

constexpr std::string_view kAcceptedPrefix = "debug1: Server accepts key: ";
constexpr std::string_view kSucceeded = "debug1: Authentication succeeded (publickey).";
constexpr std::string_view kDebugPrefix = "debug1: ";
constexpr std::string_view kAuthenticatedTo = "Authenticated to ";
constexpr std::string_view kUsingPublicKey = " using \"publickey\".";
constexpr std::size_t kShortestLine = 8;
constexpr std::size_t kDigestBytes = 32;

bool success_line(std::string_view line) {
  if (line == kSucceeded) return true;
  if (line.starts_with(kDebugPrefix)) line.remove_prefix(kDebugPrefix.size());
  return line.starts_with(kAuthenticatedTo) && line.ends_with(kUsingPublicKey);
}

std::optional<LoggedSshKey> accepted_key(std::string_view rest) {
  for (std::string_view piece : split_at_unicode_space(rest)) {
    if (piece.size() <= kFingerprintPrefix.size() || !piece.starts_with(kFingerprintPrefix)) {
      continue;
    }
    std::optional<std::string> digest =
        decode_base64(piece.substr(kFingerprintPrefix.size()), false);
    if (!digest || digest->size() != kDigestBytes) return std::nullopt;
    std::string_view before = rest.substr(0, static_cast<std::size_t>(piece.data() - rest.data()));
    before.remove_suffix(trailing_unicode_space(before));
    std::size_t blank = before.rfind(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    return LoggedSshKey{std::string(before.substr(0, blank)), std::string(piece)};
  }
  return std::nullopt;
}

bool hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::optional<LoggedSshKey> parse_ssh_identity_log(std::string_view log) {
  std::optional<LoggedSshKey> candidate;
  while (!log.empty()) {
    std::size_t end = log.find('\n');
    std::string_view line = log.substr(0, end);
    log.remove_prefix(end == std::string_view::npos ? log.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() < kShortestLine) continue;
    if (line.starts_with(kAcceptedPrefix)) {
      candidate = accepted_key(line.substr(kAcceptedPrefix.size()));
    } else if (success_line(line)) {
      return candidate;
    }
  }
  return std::nullopt;
}

bool is_github_head_advertisement(std::string_view output) {
  if (output.ends_with('\n')) {
    output.remove_suffix(1);
    if (output.ends_with('\r')) output.remove_suffix(1);
  }
  constexpr std::string_view kHead = "\tHEAD";
  if (!output.ends_with(kHead)) return false;
  std::string_view id = output.substr(0, output.size() - kHead.size());
  return (id.size() == 40 || id.size() == 64) && std::ranges::all_of(id, hex_digit);
}

}  // namespace vellumark
