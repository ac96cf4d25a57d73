#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

// The key ssh says it authenticated with, as its verbose log names it: the path (or, for an
// agent key, its comment) and the whole "SHA256:" fingerprint.
struct LoggedSshKey {
  std::string path;
  std::string fingerprint;

  bool operator==(const LoggedSshKey&) const = default;
};

// The last key the server accepted before the first line that reports a public key
// authentication as successful; none without such a line, or when the last acceptance line
// before it could not be read.
std::optional<LoggedSshKey> parse_ssh_identity_log(std::string_view log);

// True for exactly one line (a final line feed allowed, a carriage return before it too) of a
// 40 or 64 digit hexadecimal object id, a tab and "HEAD": what ls-remote prints for HEAD.
bool is_github_head_advertisement(std::string_view output);

}  // namespace vellumark
