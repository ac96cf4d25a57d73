/*
 * Checks how the setup commands create, select and remove the SSH key for GitHub, and what they
 * report about the machine's own SSH setup. The tests call the handlers by name and read the setup
 * state from the reply, then compare it with the files on disk, the stored selection and the
 * recorded tool evidence. HOME points to a temporary folder, so keys are made and deleted there.
 * Within a test the calls build on each other, since the selection and the key files last from one
 * to the next.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/handler_call_support.h"
#include "commands/onboarding/onboarding_commands.h"
#include "configuration/tool_config.h"
#include "git_command/ssh/ssh_test_support.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ScopedEnvironment;
using testing::TempDir;

// The four SSH key commands and the setup state, with HOME a folder of the test's own.
class SshKeySetupCommands : public testing::WithSshSettings {
 protected:
  SshKeySetupCommands()
      : home_("HOME", home_folder_.path().string()), no_agent_("SSH_AUTH_SOCK", std::nullopt) {}

  // A failure keeps its message unchanged, so tests can compare it with std::unexpected, while a
  // success is parsed to give access to single keys.
  std::expected<json, std::string> call(std::string_view name,
                                        const json& arguments = json::object()) {
    auto outcome = testing::call_handler(handlers_, name, arguments.dump());
    if (!outcome) return std::unexpected(outcome.error());
    return json::parse(*outcome);
  }
  fs::path app_key() const { return home_folder_ / ".ssh" / "vellumark" / "github_ed25519"; }
  static fs::path data_folder() {
    // The lock is held until the function returns, and the path is handed back as a copy that
    // stays valid afterwards.
    auto locked = lock_tool_config();
    return locked->store->config_path.parent_path();
  }
  static std::optional<std::string> selected() { return *configured_github_ssh_key(); }
  static std::vector<std::string> evidence() {
    std::vector<std::string> capabilities;
    for (const auto& row : tool_capability_records()) capabilities.push_back(row.capability);
    return capabilities;
  }
  // Two records concern SSH and the third does not, so a test can tell forgetting the SSH evidence
  // from wiping the whole table.
  static void record_ssh_evidence() {
    record_tool_capability("git", "/usr/bin/git", "git_github_ssh", "supported", "seen");
    record_tool_capability("git", "/usr/bin/git", "git_github_ssh_system_identity", "supported",
                           "seen");
    record_tool_capability("git", "/usr/bin/git", "git_repository_inspection", "supported", "seen");
  }

  // Members are built in this order, whatever the constructor's list says: home_folder_ must stand
  // before home_, which takes its path.
  TempDir home_folder_;
  TempDir keys_;
  ScopedEnvironment home_, no_agent_;
  std::vector<CommandHandler> handlers_ = onboarding_commands();
};

TEST_F(SshKeySetupCommands, GenerateSelectsTheApplicationsKeyOnce) {
  auto first = call("generate_setup_ssh_key");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ((*first)["githubSshKey"], app_key().string());
  EXPECT_EQ((*first)["githubSshKeyIsAppOwned"], true);
  EXPECT_EQ((*first)["githubAppOwnedSshKeyPath"], app_key().string());
  EXPECT_EQ((*first)["githubPublicKey"], testing::public_key_of(app_key()));

  auto second = call("generate_setup_ssh_key");
  EXPECT_EQ(second, std::unexpected("A Vellumark key already exists at " + app_key().string() +
                                    ". Select that private key instead; setup will not overwrite "
                                    "it."));
  EXPECT_EQ(selected(), app_key().string()) << "the first call's selection stays";
}

TEST_F(SshKeySetupCommands, SelectTrimsAndABlankPathClears) {
  fs::path key = testing::make_ssh_key(keys_ / "id_ed25519");
  // The blanks in front and the tab behind must be gone from the stored path, which is compared
  // with the bare one.
  auto chosen = call("select_setup_ssh_key", {{"path", "  " + key.string() + "\t"}});
  ASSERT_TRUE(chosen) << chosen.error();
  EXPECT_EQ((*chosen)["githubSshKey"], key.string());
  EXPECT_EQ((*chosen)["githubSshKeyIsAppOwned"], false);
  EXPECT_EQ((*chosen)["githubPublicKey"], testing::public_key_of(key));

  auto refused = call("select_setup_ssh_key", {{"path", key.string() + ".pub"}});
  EXPECT_EQ(refused, std::unexpected("Choose an existing private key using its full path"));
  EXPECT_EQ(selected(), key.string());

  // Three blanks trim down to an empty path, which means no selection rather than a bad key.
  auto cleared = call("select_setup_ssh_key", {{"path", "   "}});
  ASSERT_TRUE(cleared) << cleared.error();
  EXPECT_TRUE((*cleared)["githubSshKey"].is_null());
  EXPECT_EQ(selected(), std::nullopt);
}

// A settings file that cannot be written (its folder made a file: CI runs as root) keeps the
// previous selection in memory and on disk.
TEST_F(SshKeySetupCommands, AFailedSaveKeepsThePreviousSelection) {
  fs::path first = testing::make_ssh_key(keys_ / "first");
  fs::path second = testing::make_ssh_key(keys_ / "second");
  ASSERT_TRUE(call("select_setup_ssh_key", {{"path", first.string()}}));
  fs::path data = data_folder();
  // A sibling of the data folder, so the rename stays within one file system.
  fs::path aside = data.string() + ".aside";
  fs::rename(data, aside);
  testing::write_file(data, "not a folder");
  // Recorded after the first selection, because a successful change would have dropped the two SSH
  // rows and left one.
  record_ssh_evidence();
  auto failed = call("select_setup_ssh_key", {{"path", second.string()}});
  EXPECT_FALSE(failed);
  EXPECT_EQ(selected(), first.string());
  EXPECT_EQ(evidence().size(), 3u) << "nothing changed, so the evidence stands";
  // The file has to go first, since a folder can't be renamed onto a file. With the folder back,
  // the saved settings can be read.
  fs::remove(data);
  fs::rename(aside, data);
  EXPECT_NE(testing::read_file(data / "onboarding.json").find(first.string()), std::string::npos);
}

TEST_F(SshKeySetupCommands, EveryChangeForgetsTheSshEvidence) {
  fs::path key = testing::make_ssh_key(keys_ / "id_ed25519");
  // The order gives each call something to change: generate makes the key that remove deletes, and
  // remove leaves the user's selection in place for the blank path to clear.
  const std::vector<std::pair<std::string, json>> changes = {
      {"generate_setup_ssh_key", json::object()},
      {"select_setup_ssh_key", {{"path", key.string()}}},
      {"remove_setup_ssh_key", json::object()},
      {"select_setup_ssh_key", {{"path", ""}}},
  };
  for (const auto& [name, arguments] : changes) {
    // Recorded anew in each round, as the change before it has already dropped the SSH rows.
    record_ssh_evidence();
    auto changed = call(name, arguments);
    ASSERT_TRUE(changed) << name << ": " << changed.error();
    EXPECT_EQ(evidence(), std::vector<std::string>{"git_repository_inspection"}) << name;
  }
}

TEST_F(SshKeySetupCommands, RemoveDeletesOnlyTheApplicationsFiles) {
  ASSERT_TRUE(call("generate_setup_ssh_key"));
  fs::path mine = testing::make_ssh_key(keys_ / "mine");
  // Moves the selection away from the application's key, whose files stay on disk for the removal
  // to find.
  ASSERT_TRUE(call("select_setup_ssh_key", {{"path", mine.string()}}));
  auto removed = call("remove_setup_ssh_key");
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_FALSE(fs::exists(app_key()));
  EXPECT_FALSE(fs::exists(app_key().string() + ".pub"));
  EXPECT_TRUE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(mine.string() + ".pub"));
  EXPECT_EQ((*removed)["githubSshKey"], mine.string()) << "the user's own selection stays";
  EXPECT_TRUE((*removed)["githubAppOwnedSshKeyPath"].is_null());

  // Generating works again because the earlier files are gone, and it selects the new key.
  // Removing a key that is selected also clears the selection.
  ASSERT_TRUE(call("generate_setup_ssh_key"));
  auto unselected = call("remove_setup_ssh_key");
  ASSERT_TRUE(unselected) << unselected.error();
  EXPECT_TRUE((*unselected)["githubSshKey"].is_null());
  auto nothing = call("remove_setup_ssh_key");
  EXPECT_TRUE(nothing) << "no key to remove is no failure";
}

TEST_F(SshKeySetupCommands, SetupStateOfTheMachine) {
  auto bare = call("query_setup");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ((*bare)["systemSshConfigured"], false);
  EXPECT_EQ((*bare)["sshConfigPresent"], false);
  fs::create_directories(home_folder_ / ".ssh" / "id_rsa");
  EXPECT_EQ((*call("query_setup"))["systemSshConfigured"], false) << "a folder is no key";
  // An empty file is enough: the name and being a regular file decide, not the content.
  testing::write_file(home_folder_ / ".ssh" / "id_ecdsa_sk", "");
  EXPECT_EQ((*call("query_setup"))["systemSshConfigured"], true);
  fs::create_directories(app_key().parent_path());
  testing::write_file(app_key().string() + ".pub", "");
  EXPECT_EQ((*call("query_setup"))["githubAppOwnedSshKeyPath"], app_key().string())
      << "a lone .pub still names the key";
}

TEST_F(SshKeySetupCommands, TheMachinesOwnSshSetUpIsAConfigAnAgentOrAStandardIdentity) {
  const fs::path ssh = home_folder_ / ".ssh";
  // No agent value leaves SSH_AUTH_SOCK unset, while "" sets it to nothing, and both count as no
  // agent. sshConfigPresent follows the config column alone, so an identity or agent makes the
  // machine configured without it.
  const struct {
    std::string name;
    bool config;
    std::optional<std::string> agent;
    std::optional<std::string> identity;
    bool configured;
  } cases[] = {
      {"nothing", false, std::nullopt, std::nullopt, false},
      {"a config file", true, std::nullopt, std::nullopt, true},
      {"an empty agent socket", false, "", std::nullopt, false},
      {"an agent socket", false, "/run/agent.sock", std::nullopt, true},
      {"id_ed25519", false, std::nullopt, "id_ed25519", true},
      {"id_rsa", false, std::nullopt, "id_rsa", true},
      {"another name", false, std::nullopt, "id_dsa", false},
      {"a backslash is part of the name", false, std::nullopt, "sub\\id_rsa", false},
  };
  for (const auto& row : cases) {
    // Clears what the previous row left, or its config or identity would count for this one too.
    fs::remove_all(ssh);
    fs::create_directories(ssh);
    if (row.config) testing::write_file(ssh / "config", "Host *\n");
    if (row.identity) testing::write_file(ssh / *row.identity, "");
    // Lives until the end of the round, so the query below runs with this row's socket.
    ScopedEnvironment agent("SSH_AUTH_SOCK", row.agent);
    auto state = call("query_setup");
    ASSERT_TRUE(state) << state.error();
    EXPECT_EQ((*state)["systemSshConfigured"], row.configured) << row.name;
    EXPECT_EQ((*state)["sshConfigPresent"], row.config) << row.name;
  }
}

}  // namespace
}  // namespace vellumark
