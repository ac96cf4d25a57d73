#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "git_command/git_runner.h"
#include "git_command/ssh/github_ssh_check.h"
#include "ssh_test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::quoted;
using testing::ScopedEnvironment;
using testing::TempDir;

constexpr std::string_view kWorks = "GitHub SSH authentication works for Vellumark.";

// git, the built application as its SSH command and a real ssh, against a loopback sshd that
// stands in for GitHub. HOME, the git configuration and the temp folder are the test's own.
class GithubSshCheck : public testing::WithSshSettings {
 protected:
  GithubSshCheck()
      : sshd_(folder_ / "sshd"),
        home_("HOME", home_folder_.path().string()),
        config_home_("XDG_CONFIG_HOME", (home_folder_ / "config").string()),
        runtime_("XDG_RUNTIME_DIR", runtime_folder_.path().string()),
        no_agent_("SSH_AUTH_SOCK", std::nullopt),
        no_ssh_command_("GIT_SSH_COMMAND", std::nullopt),
        no_ssh_("GIT_SSH", std::nullopt),
        path_("PATH", (folder_ / "bin").string() + ":" +
                          platform::process_environment_value("PATH").value_or("/usr/bin:/bin")) {
    testing::write_forwarding_ssh(folder_ / "bin", sshd_, sshd_.known_hosts_line());
    set_git_ssh_wrapper_program(testing::install_wrapper_program(folder_.path()).string());
  }

  fs::path authorized_key(const std::string& name, const std::string& passphrase = "") {
    fs::path key = testing::make_ssh_key(folder_ / "keys" / name, "ed25519", passphrase);
    sshd_.authorize(key);
    return key;
  }
  std::expected<SshCheckResult, std::string> check() {
    evidence_.clear();
    return check_github_ssh_access([this](const SshCheckEvidence& row) {
      evidence_.push_back(row.capability + "=" + row.status);
    });
  }
  bool ssh_ran() const { return fs::exists(folder_ / "bin" / "ssh-argv"); }
  void user_ssh_config(const std::string& text) {
    testing::write_file(folder_ / "bin" / "ssh_config", text);
  }

  TempDir folder_;
  TempDir home_folder_;
  TempDir runtime_folder_;
  testing::LoopbackSshd sshd_;
  ScopedEnvironment home_, config_home_, runtime_, no_agent_, no_ssh_command_, no_ssh_, path_;
  std::vector<std::string> evidence_;
};

TEST_F(GithubSshCheck, TheSelectedKey) {
  select_key(authorized_key("id_ed25519").string());
  auto result = check();
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->authenticated) << result->message;
  EXPECT_EQ(result->message, kWorks);
  EXPECT_EQ(result->system_identity, std::nullopt);
  EXPECT_EQ(evidence_, std::vector<std::string>{"git_github_ssh=supported"});
}

TEST_F(GithubSshCheck, TheUsersOwnKeyFileIsNamedAsSshLoggedIt) {
  fs::path key = authorized_key("my keys/id ed25519");
  user_ssh_config("IdentityFile \"" + key.string() + "\"\n");
  auto result = check();
  ASSERT_TRUE(result) << result.error();
  ASSERT_TRUE(result->authenticated) << result->message;
  ASSERT_TRUE(result->system_identity);
  EXPECT_EQ(result->system_identity->public_key, testing::public_key_of(key));
  EXPECT_EQ(result->system_identity->path, key.string());
  EXPECT_EQ(evidence_, (std::vector<std::string>{"git_github_ssh=supported",
                                                 "git_github_ssh_system_identity=supported"}));
  // The verbose log was the user's alone and is gone.
  EXPECT_EQ(testing::read_file(folder_ / "bin" / "log-modes"),
            "600 regular empty file\n700 directory\n");
  EXPECT_TRUE(testing::names_in(runtime_folder_.path()).size() <= 1)
      << "only the neutral folder of runs outside a repository stays";
  for (const std::string& name : testing::names_in(runtime_folder_.path())) {
    EXPECT_FALSE(name.starts_with("vellumark-ssh-check")) << name;
  }
}

TEST_F(GithubSshCheck, AnAgentKeyHasNoPath) {
  fs::path key = authorized_key("agent-key");
  fs::path socket = folder_ / "agent.sock";
  testing::StartedProgram agent({"/usr/bin/ssh-agent", "-D", "-a", socket.string()});
  for (int i = 0; i < 100 && !fs::exists(socket); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ScopedEnvironment agent_socket("SSH_AUTH_SOCK", socket.string());
  testing::shell("ssh-add -q " + quoted(key) + " 2>/dev/null");
  fs::remove(key);
  fs::remove(fs::path(key.native() + ".pub"));
  // No identity file of the user's: only the agent's key is offered.
  user_ssh_config("IdentityFile " + (folder_ / "keys" / "absent").string() + "\n");
  auto result = check();
  ASSERT_TRUE(result) << result.error();
  ASSERT_TRUE(result->authenticated) << result->message;
  ASSERT_TRUE(result->system_identity);
  EXPECT_EQ(result->system_identity->path, std::nullopt);
  EXPECT_TRUE(result->system_identity->public_key.starts_with("ssh-ed25519 "));
}

TEST_F(GithubSshCheck, RefusedConnectionsAreResults) {
  struct Case {
    std::string title;
    bool trusted;
    bool authorized;
    std::string message;
  };
  const Case cases[] = {
      {"unknown host key", false, true,
       "GitHub's host key is not trusted yet. Verify its fingerprint against GitHub's "
       "documentation before adding it to known_hosts."},
      {"unknown host key and unknown key", false, false,
       "GitHub's host key is not trusted yet. Verify its fingerprint against GitHub's "
       "documentation before adding it to known_hosts."},
      {"unauthorized key", true, false,
       "GitHub did not accept the key. Add the public key to your GitHub account, then check "
       "again."},
  };
  int n = 0;
  for (const Case& c : cases) {
    testing::write_file(folder_ / "bin" / "known_hosts", c.trusted ? sshd_.known_hosts_line() : "");
    std::string name = "key" + std::to_string(n++);
    fs::path key =
        c.authorized ? authorized_key(name) : testing::make_ssh_key(folder_ / "keys" / name);
    for (bool selected : {true, false}) {
      if (selected) {
        select_key(key.string());
        user_ssh_config("");
      } else {
        select_key(std::nullopt);
        user_ssh_config("IdentityFile " + key.string() + "\n");
      }
      auto result = check();
      ASSERT_TRUE(result) << c.title << ": " << result.error();
      EXPECT_FALSE(result->authenticated) << c.title;
      EXPECT_EQ(result->message, c.message) << c.title << (selected ? " (selected)" : "");
      EXPECT_EQ(evidence_, std::vector<std::string>{"git_github_ssh=unverified"});
    }
  }
}

TEST_F(GithubSshCheck, ChecksThatEndBeforeTheConnection) {
  testing::write_file(home_folder_ / ".gitconfig",
                      "[url \"https://example.invalid/\"]\n\tinsteadOf = git@github.com:\n");
  EXPECT_EQ(check(), std::unexpected("Git rewrites the GitHub SSH URL. Verify access using your "
                                     "existing Git configuration, or remove the rewrite before "
                                     "running this check."));
  testing::write_file(home_folder_ / ".gitconfig", "");

  select_key((folder_ / "keys" / "deleted").string());
  EXPECT_EQ(check(), std::unexpected("The selected key or OpenSSH is unavailable. Select a key "
                                     "again or use system SSH setup."));
  EXPECT_FALSE(ssh_ran());
  EXPECT_TRUE(evidence_.empty());
}

TEST_F(GithubSshCheck, ASelectionChangedDuringTheCheckRecordsNothing) {
  select_key(authorized_key("first").string());
  fs::path second = authorized_key("second");
  sshd_.sleep_once();
  std::thread change([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    select_key(second.string());
  });
  auto result = check();
  change.join();
  EXPECT_EQ(result, std::unexpected("The selected SSH key changed during the check. Check again "
                                    "to verify the new selection."));
  EXPECT_TRUE(evidence_.empty());
}

// The folder the application runs in may be a repository whose configuration names programs;
// the check starts git elsewhere, so none of them runs.
TEST_F(GithubSshCheck, TheApplicationsFolderLendsNoConfiguration) {
  fs::path hostile = folder_ / "hostile-ran";
  fs::path repository = folder_ / "working-folder";
  testing::make_repository(repository);
  testing::shell("git -C " + quoted(repository) + " config core.sshCommand " +
                 quoted(fs::path("touch " + quoted(hostile) + "; false")) + " && git -C " +
                 quoted(repository) + " config url.ext::false.insteadOf git@github.com:");
  select_key(authorized_key("id_ed25519").string());
  fs::path before = fs::current_path();
  fs::current_path(repository);
  auto result = check();
  fs::current_path(before);
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->authenticated) << result->message;
  EXPECT_FALSE(fs::exists(hostile));
}

// An automatic run never asks: a passphrase-protected key ends the connection at once, even
// with a display and an askpass program that would be forced.
TEST_F(GithubSshCheck, AutomaticRunsNeverPrompt) {
  fs::path locked = authorized_key("locked", "secret words");
  fs::path plain = authorized_key("plain");
  fs::path askpass = folder_ / "askpass-ran";
  testing::write_script(folder_ / "askpass", "touch " + quoted(askpass) + "\necho secret words\n");
  ScopedEnvironment display("DISPLAY", ":99");
  ScopedEnvironment askpass_program("SSH_ASKPASS", (folder_ / "askpass").string());
  ScopedEnvironment forced("SSH_ASKPASS_REQUIRE", "force");
  fs::path repository = folder_ / "repo";
  testing::make_repository(repository);
  testing::shell("git -C " + quoted(repository) +
                 " remote add origin git@github.com:github/gitignore.git");

  auto fetch = [&](bool automatic) {
    GitRun run = repository_run(repository, {"fetch", "origin"});
    run.automatic = automatic;
    auto started = std::chrono::steady_clock::now();
    auto output = run_git(run);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    return output && output->exit_code == 0;
  };

  select_key(locked.string());
  EXPECT_FALSE(fetch(true)) << "the key selected in the application";
  select_key(std::nullopt);
  testing::write_file(home_folder_ / ".gitconfig",
                      "[core]\n\tsshCommand = ssh -i " + locked.string() + "\n");
  EXPECT_FALSE(fetch(true)) << "the key named in the user's own command";
  EXPECT_FALSE(fs::exists(askpass)) << "no prompt ever ran";

  testing::write_file(home_folder_ / ".gitconfig", "");
  select_key(plain.string());
  EXPECT_TRUE(fetch(false)) << "a fetch the user starts with a plain key";
}

}  // namespace
}  // namespace vellumark
