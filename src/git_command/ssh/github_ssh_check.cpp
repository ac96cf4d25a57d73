#include "git_command/ssh/github_ssh_check.h"

#include <fcntl.h>
#include <unistd.h>

#include "configuration/tool_config.h"
#include "git_command/background_command.h"
#include "git_command/git_executable.h"
#include "git_command/git_runner.h"
#include "git_command/setup_command.h"
#include "git_command/ssh/formats/ssh_arguments.h"
#include "git_command/ssh/formats/ssh_identity_log.h"
#include "git_command/ssh/formats/ssh_public_key_text.h"
#include "git_command/ssh/key_file_reads.h"
#include "git_command/ssh/ssh_environment.h"
#include "git_command/ssh/ssh_key_validation.h"
#include "platform/private_folder.h"
#include "platform/unique_fd.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLargestIdentityLog = 65'536;
constexpr auto kAgentLimit = std::chrono::seconds(3);
constexpr GitRunDeadline kRewriteCheckDeadline{std::chrono::seconds(5), kSetupCommandTimedOut};
constexpr GitRunDeadline kConnectionDeadline{std::chrono::seconds(15), kSetupCommandTimedOut};

constexpr std::string_view kRewritten =
    "Git rewrites the GitHub SSH URL. Verify access using your existing Git configuration, or "
    "remove the rewrite before running this check.";
constexpr std::string_view kKeyUnavailable =
    "The selected key or OpenSSH is unavailable. Select a key again or use system SSH setup.";
constexpr std::string_view kKeyChanged =
    "The selected SSH key changed during the check. Check again to verify the new selection.";

// The identity log lives in a private folder of its own, made for one check and removed with
// everything in it however the check ends.
class IdentityLog {
 public:
  IdentityLog() {
    auto folder = platform::make_private_folder("vellumark-ssh-check");
    if (!folder) return;
    folder_ = *folder;
    fs::path file = folder_ / "identity.log";
    platform::UniqueFd fd(
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.valid()) file_ = file;
  }
  ~IdentityLog() {
    if (!folder_.empty()) platform::remove_private_folder(folder_);
  }
  IdentityLog(const IdentityLog&) = delete;
  IdentityLog& operator=(const IdentityLog&) = delete;

  const std::optional<fs::path>& file() const { return file_; }
  // What ssh wrote, or nothing when it is unreadable, not UTF-8 or too large.
  std::string text() const {
    if (!file_) return {};
    std::optional<std::string> bytes = read_file_start(*file_, kLargestIdentityLog + 1);
    if (!bytes || bytes->size() > kLargestIdentityLog || !text::is_valid_utf8(*bytes)) return {};
    return std::move(*bytes);
  }

 private:
  fs::path folder_;
  std::optional<fs::path> file_;
};

std::expected<std::optional<std::string>, std::string> selected_key() {
  auto locked = lock_tool_config();
  if (!locked) return std::unexpected(locked.error());
  return locked->store->config.github_ssh_key;
}

std::string run_failure_text(const AppError& error) {
  if (error.git_failure() == GitFailure::TimedOut) return std::string(kSetupCommandTimedOut);
  return error.text();
}

std::optional<SshIdentity> agent_identity(std::string_view fingerprint) {
  std::optional<std::string> ssh_add = find_openssh_program("ssh-add");
  if (!ssh_add) return std::nullopt;
  platform::ChildCommand command = background_command_for_path(*ssh_add);
  command.arg("-L");
  auto listed = run_setup_command(std::move(command), kAgentLimit);
  if (!listed || listed->exit_code != 0 || !text::is_valid_utf8(listed->stdout_bytes)) {
    return std::nullopt;
  }
  std::string_view lines = listed->stdout_bytes;
  while (!lines.empty()) {
    std::size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    std::optional<std::string> key = normalize_ssh_public_key(line);
    if (key && public_key_matches_fingerprint(*key, fingerprint)) {
      return SshIdentity{*key, std::nullopt};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<SshIdentity> identify_ssh_connection_key(std::string_view log) {
  std::optional<LoggedSshKey> logged = parse_ssh_identity_log(log);
  if (!logged) return std::nullopt;
  fs::path path(logged->path);
  if (path.is_absolute() && names_existing_file(path)) {
    auto matches = [&](const std::optional<std::string>& key) {
      return key && public_key_matches_fingerprint(*key, logged->fingerprint);
    };
    std::optional<std::string> key;
    if (path.extension() == ".pub") {
      key = read_ssh_public_key_file(path);
    } else {
      key = read_ssh_public_key(path);
      if (!matches(key)) {
        auto validated = validate_ssh_private_key_file(path);
        key = validated ? std::optional(*validated) : std::nullopt;
      }
    }
    if (matches(key)) return SshIdentity{*key, logged->path};
  }
  return agent_identity(logged->fingerprint);
}

std::expected<SshCheckResult, std::string> check_github_ssh_access(const SshEvidenceSink& record) {
  auto program = git_program_path();
  if (!program) return std::unexpected(program.error().text());
  std::string git_path = text::to_utf8_lossy(program->native());
  std::optional<std::string> key = VM_TRY(selected_key());

  GitRun rewrite_check;
  rewrite_check.arguments = {"ls-remote", "--get-url", std::string(kGithubCheckAddress)};
  rewrite_check.deadline = kRewriteCheckDeadline;
  rewrite_check.stdout_limit = kSetupResponseLimit;
  auto url = run_git(rewrite_check);
  if (!url) return std::unexpected(run_failure_text(url.error()));
  if (url->exit_code != 0 ||
      trim_unicode_space(text::to_utf8_lossy(url->stdout_bytes)) != kGithubCheckAddress) {
    return std::unexpected(std::string(kRewritten));
  }

  if (key && !selected_ssh_key_usable()) return std::unexpected(std::string(kKeyUnavailable));

  GitRun connection;
  connection.arguments = {"ls-remote", std::string(kGithubCheckAddress), "HEAD"};
  connection.automatic = true;
  connection.deadline = kConnectionDeadline;
  connection.stdout_limit = kSetupResponseLimit;
  std::optional<IdentityLog> identity_log;
  if (!key) {
    identity_log.emplace();
    if (identity_log->file()) {
      connection.environment.emplace_back("VELLUMARK_SETUP_SSH_IDENTITY_LOG",
                                          identity_log->file()->native());
    }
  }
  auto connected = run_git(connection);
  if (!connected) return std::unexpected(run_failure_text(connected.error()));

  std::optional<std::string> key_after = VM_TRY(selected_key());
  if (key_after != key) return std::unexpected(std::string(kKeyChanged));
  std::string log = identity_log ? identity_log->text() : std::string();
  identity_log.reset();

  auto note = [&](std::string_view capability, std::string_view status, std::string_view sentence) {
    if (record) {
      record({git_path, std::string(capability), std::string(status), std::string(sentence)});
    }
  };
  bool succeeded = connected->exit_code == 0 &&
                   is_github_head_advertisement(text::to_utf8_lossy(connected->stdout_bytes));
  if (!succeeded) {
    note("git_github_ssh", "unverified",
         "GitHub SSH access could not be verified. Retry setup after checking the key, host "
         "trust, and network.");
    std::string errors = text::to_utf8_lossy(connected->stderr_bytes);
    auto said = [&](std::string_view words) {
      return errors.contains(words) || log.contains(words);
    };
    std::string message =
        said("Host key verification failed")
            ? "GitHub's host key is not trusted yet. Verify its fingerprint against GitHub's "
              "documentation before adding it to known_hosts."
        : said("Permission denied (publickey)")
            ? "GitHub did not accept the key. Add the public key to your GitHub account, then "
              "check again."
            : "Could not verify GitHub SSH access. Check your connection, SSH configuration, and "
              "GitHub account, then retry.";
    return SshCheckResult{false, std::move(message), std::nullopt};
  }

  note("git_github_ssh", "supported",
       "Git authenticated over SSH and returned a validated GitHub HEAD advertisement. Access to "
       "individual private repositories is separate.");
  std::optional<SshIdentity> identity =
      log.empty() ? std::nullopt : identify_ssh_connection_key(log);
  if (!key) {
    if (identity) {
      note("git_github_ssh_system_identity", "supported",
           "Matched the key used by OpenSSH to a local public key.");
    } else {
      note("git_github_ssh_system_identity", "unverified",
           "System SSH access works, but the public key used by the connection could not be "
           "identified.");
    }
  }
  return SshCheckResult{true, "GitHub SSH authentication works for Vellumark.",
                        std::move(identity)};
}

}  // namespace vellumark
