// A repository whose own configuration names a program at every place a fetch or a remote query
// would run one: the runs the program starts on its own (the automatic fetch, the check for
// changed upstream tags) run none of them, with one remote or several; the same runs started by
// the user behave as git on the command line, which runs them.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/vellumark_call_support.h"
#include "repository/repository_test_support.h"
#include "support/https_test_server.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_repository.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;

// What the repository adds besides its file remotes, each naming a program of the repository's.
enum class Extra {
  None,
  // A remote reached over SSH, with core.sshCommand.
  SshCommand,
  // A remote whose "ext::" URL is a command, with the transport allowed.
  ExtTransport,
  // A git:// remote reached through core.gitProxy.
  GitProxy,
  // An HTTPS remote that asks for credentials, with a credential.helper of the repository's
  // beside the user's own.
  CredentialHelper,
  // An alternate object store whose refs core.alternateRefsCommand lists.
  AlternateRefsCommand,
};

struct Row {
  std::string title;
  std::vector<std::string> remotes;  // file remotes, each with a remote.<name>.uploadpack
  bool hooks_path;                   // the hooks in core.hooksPath, else in .git/hooks
  Extra extra;
};

class UntrustedRemoteRuns : public ::testing::Test {
 protected:
  fs::path root() const { return work_.path(); }
  fs::path repo() const { return root() / "repo"; }
  fs::path markers() const { return root() / "markers"; }
  fs::path origin(const std::string& remote) const { return root() / ("origin-" + remote); }

  void git(const fs::path& folder, const std::vector<std::string>& arguments) {
    testing::git_step(folder, arguments);
  }
  std::string git_out(const fs::path& folder, const std::vector<std::string>& arguments) {
    return testing::git_in(folder, arguments).out;
  }

  // A script that notes its run in the markers folder under `name`, then does `body`.
  fs::path marker_script(const std::string& name, const std::string& body) {
    fs::path script = root() / "programs" / name;
    fs::create_directories(script.parent_path());
    testing::write_file(
        script, "#!/bin/sh\necho \"$*\" >> '" + (markers() / name).string() + "'\n" + body + "\n");
    ::chmod(script.c_str(), 0755);
    return script;
  }

  void build(const Row& row) {
    fs::create_directories(markers());
    const std::string& first = row.remotes.front();
    fs::create_directories(origin(first));
    git(origin(first), {"init", "-q"});
    testing::write_file(origin(first) / "file.txt", "one\n");
    git(origin(first), {"add", "-A"});
    git(origin(first), {"commit", "-q", "-m", "one"});
    git(root(), {"clone", "-q", "-o", first, origin(first).string(), repo().string()});
    for (const std::string& remote : row.remotes) {
      if (remote != first) {
        git(root(), {"clone", "-q", origin(first).string(), origin(remote).string()});
        git(repo(), {"remote", "add", remote, origin(remote).string()});
        git(repo(), {"fetch", "-q", remote});
      }
      // Every upload-pack of the repository's own still serves the fetch it is asked for.
      git(repo(), {"config", "remote." + remote + ".uploadpack",
                   marker_script("uploadpack-" + remote, "exec git upload-pack \"$@\"").string()});
    }
    fs::path hooks = row.hooks_path ? root() / "hooks" : repo() / ".git" / "hooks";
    if (row.hooks_path) git(repo(), {"config", "core.hooksPath", hooks.string()});
    for (const std::string hook : {"reference-transaction", "post-merge"}) {
      fs::path script = marker_script("hook-" + hook, "");
      fs::create_directories(hooks);
      fs::copy_file(script, hooks / hook, fs::copy_options::overwrite_existing);
    }
    switch (row.extra) {
      case Extra::None:
        break;
      case Extra::SshCommand:
        git(repo(), {"remote", "add", "far", "ssh://127.0.0.1:1/far.git"});
        git(repo(), {"config", "core.sshCommand", marker_script("ssh-command", "exit 1").string()});
        break;
      case Extra::ExtTransport:
        git(repo(),
            {"remote", "add", "far", "ext::" + marker_script("ext-command", "exit 1").string()});
        git(repo(), {"config", "protocol.ext.allow", "always"});
        break;
      case Extra::GitProxy:
        git(repo(), {"remote", "add", "far", "git://127.0.0.1:1/far.git"});
        git(repo(), {"config", "core.gitProxy", marker_script("git-proxy", "exit 1").string()});
        break;
      case Extra::CredentialHelper: {
        fs::create_directories(root() / "tls");
        testing::TestCertificates certificates = testing::make_test_certificates(root() / "tls");
        server_.emplace(certificates.server_certificate, certificates.server_key);
        server_->answer("/far.git/info/refs",
                        {401, {{"WWW-Authenticate", "Basic realm=\"far\""}}, "", std::nullopt});
        git(repo(), {"remote", "add", "far", server_->url("/far.git")});
        git(repo(), {"config", "http.sslCAInfo", certificates.ca_file.string()});
        git(repo(), {"config", "credential.helper",
                     "!" + marker_script("credential-helper", "exit 0").string()});
        testing::write_file(home_.path() / ".gitconfig",
                            "[credential]\n\thelper = !" +
                                marker_script("user-credential-helper", "exit 0").string() + "\n");
        break;
      }
      case Extra::AlternateRefsCommand:
        git(root(), {"init", "-q", "--bare", (root() / "alternate.git").string()});
        testing::write_file(repo() / ".git" / "objects" / "info" / "alternates",
                            (root() / "alternate.git" / "objects").string() + "\n");
        git(repo(), {"config", "core.alternateRefsCommand",
                     marker_script("alternate-refs", "exit 0").string()});
        break;
    }
  }

  // The row's repository from nothing, no server or user configuration of an earlier row left.
  void build_afresh(const Row& row) {
    server_.reset();
    fs::remove(home_.path() / ".gitconfig");
    fs::remove_all(root());
    fs::create_directories(root());
    build(row);
  }

  // A new commit on every origin, so that a fetch moves references (and runs their hook).
  void advance(const Row& row) {
    for (const std::string& remote : row.remotes) {
      testing::write_file(origin(remote) / "file.txt", "moved " + std::to_string(++moves_) + "\n");
      git(origin(remote), {"commit", "-q", "-am", "move"});
    }
  }

  std::set<std::string> programs_that_ran() {
    std::set<std::string> ran;
    for (const auto& entry : fs::directory_iterator(markers())) {
      ran.insert(entry.path().filename().string());
    }
    return ran;
  }
  void clear_markers() {
    fs::remove_all(markers());
    fs::create_directories(markers());
  }

  testing::ProgramResult call(const std::string& command, const json& arguments) {
    testing::ProgramOptions options;
    options.environment["VELLUMARK_GIT"] = std::nullopt;
    return testing::run_vellumark_call(data_.path(), home_.path(), command, arguments.dump(),
                                       options);
  }

  testing::WithoutGitVariables no_git_variables_;
  TempDir work_;
  TempDir data_;
  TempDir home_;
  std::optional<testing::HttpsTestServer> server_;
  int moves_ = 0;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"one remote, hooks in .git/hooks", {"a"}, false, Extra::None},
      {"two remotes, hooks in core.hooksPath", {"a", "b"}, true, Extra::None},
      {"two remotes and an SSH remote with core.sshCommand", {"a", "b"}, false, Extra::SshCommand},
      {"an ext:: remote the configuration allows", {"a", "b"}, true, Extra::ExtTransport},
      {"a git:// remote through core.gitProxy", {"a", "b"}, false, Extra::GitProxy},
      {"an HTTPS remote asking for credentials", {"a", "b"}, true, Extra::CredentialHelper},
      {"alternates with core.alternateRefsCommand", {"a", "b"}, false, Extra::AlternateRefsCommand},
  };
  return table;
}

// Whether every remote of the row answers: it has none but its file remotes.
bool every_remote_answers(const Row& row) {
  return row.extra == Extra::None || row.extra == Extra::AlternateRefsCommand;
}

// What a run the program starts on its own may run: the user's own credential helper, which
// keeps background fetches of private repositories working.
std::set<std::string> programs_of_the_user(const Row& row) {
  if (row.extra == Extra::CredentialHelper) return {"user-credential-helper"};
  return {};
}

// What git on the command line runs for a fetch of every remote of the row that moves refs.
std::set<std::string> programs_git_runs(const Row& row) {
  std::set<std::string> expected = {"hook-reference-transaction"};
  for (const std::string& remote : row.remotes) expected.insert("uploadpack-" + remote);
  if (row.extra == Extra::SshCommand) expected.insert("ssh-command");
  if (row.extra == Extra::ExtTransport) expected.insert("ext-command");
  if (row.extra == Extra::GitProxy) expected.insert("git-proxy");
  if (row.extra == Extra::AlternateRefsCommand) expected.insert("alternate-refs");
  if (row.extra == Extra::CredentialHelper) {
    expected.insert({"credential-helper", "user-credential-helper"});
  }
  return expected;
}

TEST_F(UntrustedRemoteRuns, AnAutomaticFetchRunsNothingTheRepositoryNamesAndAUserFetchRunsAsGit) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.title);
    build_afresh(row);
    if (HasFatalFailure()) return;

    advance(row);
    testing::ProgramResult automatic =
        call("fetch_all_remotes", {{"path", repo().string()}, {"automatic", true}});
    EXPECT_EQ(programs_that_ran(), programs_of_the_user(row)) << automatic.out << automatic.err;
    if (every_remote_answers(row)) {
      EXPECT_EQ(automatic.exit_status, 0) << automatic.out << automatic.err;
      for (const std::string& remote : row.remotes) {
        EXPECT_EQ(git_out(repo(), {"rev-parse", "refs/remotes/" + remote + "/main"}),
                  git_out(origin(remote), {"rev-parse", "main"}))
            << "the automatic fetch itself worked for " << remote;
      }
    }

    clear_markers();
    advance(row);
    testing::ProgramResult started =
        call("fetch_all_remotes", {{"path", repo().string()}, {"automatic", false}});
    std::set<std::string> ran = programs_that_ran();
    ran.erase("hook-post-merge");  // as git's own merge would run it, when it fast-forwards
    EXPECT_EQ(ran, programs_git_runs(row)) << started.out << started.err;
  }
}

// The check the window makes on its own after a fetch refused to move tags asks every remote
// with nothing of the repository's; the reconciliation the user then starts asks as git does.
TEST_F(UntrustedRemoteRuns, TheUpstreamTagCheckRunsNothingTheRepositoryNames) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.title);
    build_afresh(row);
    if (HasFatalFailure()) return;
    advance(row);
    for (const std::string& remote : row.remotes) git(origin(remote), {"tag", "v1", "main"});
    git(repo(), {"tag", "v1", "HEAD"});
    clear_markers();  // the fixture's own tag ran the hook, as git does

    testing::ProgramResult checked =
        call("query_changed_upstream_tags", {{"path", repo().string()}, {"names", {"v1"}}});
    EXPECT_EQ(programs_that_ran(), programs_of_the_user(row)) << checked.out << checked.err;
    if (!every_remote_answers(row)) continue;  // the far remote cannot answer

    ASSERT_EQ(checked.exit_status, 0) << checked.out << checked.err;
    json plans = json::parse(checked.out).at("plans");
    ASSERT_EQ(plans.size(), row.remotes.size()) << checked.out;
    testing::ProgramResult reconciled =
        call("reconcile_upstream_tags", {{"path", repo().string()}, {"plan", plans[0]}});
    EXPECT_EQ(reconciled.exit_status, 0) << reconciled.out << reconciled.err;
    std::set<std::string> ran = programs_that_ran();
    EXPECT_TRUE(ran.contains("uploadpack-" + row.remotes.front())) << "the user's run asks as git";
    EXPECT_TRUE(ran.contains("hook-reference-transaction"));
  }
}

}  // namespace
}  // namespace vellumark
