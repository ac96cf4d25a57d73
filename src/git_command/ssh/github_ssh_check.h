#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

// The key an SSH connection authenticated with: its public key (normal form) and the file ssh
// named, or none for a key that only the SSH agent holds.
struct SshIdentity {
  std::string public_key;
  std::optional<std::string> path;

  bool operator==(const SshIdentity&) const = default;
};

// Whether GitHub accepted git's SSH connection, as the application runs git.
struct SshCheckResult {
  bool authenticated = false;
  std::string message;
  // The key the user's own SSH setup used, when no key is selected and it could be told.
  std::optional<SshIdentity> system_identity;
};

// One row of capability evidence the check learnt, for the git it ran.
struct SshCheckEvidence {
  std::string git_path;
  std::string capability;
  std::string status;
  std::string sentence;
};
using SshEvidenceSink = std::function<void(const SshCheckEvidence&)>;

// Asks GitHub, over SSH and exactly as an automatic git run connects (same git, environment,
// wrapper and selected key), for the HEAD of one public repository. A refused or failed
// connection is a result; a check that could not be carried out is a message, and records no
// evidence.
std::expected<SshCheckResult, std::string> check_github_ssh_access(const SshEvidenceSink& record);

// The key of ssh's verbose log that the connection authenticated with, matched to a local public
// key file or to a key of the SSH agent.
std::optional<SshIdentity> identify_ssh_connection_key(std::string_view log);

}  // namespace vellumark
