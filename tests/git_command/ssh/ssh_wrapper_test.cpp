/*
 * Runs real git against recorder scripts that stand in for SSH programs, and checks which program
 * the wrapper starts and with which arguments. The fixture gives git its own HOME, PATH and SSH
 * variables, installs the wrapper and makes a repository. A test then selects a key or writes
 * configuration, runs ls-remote, and reads back the arguments a recorder left on disk. Recorders
 * speak no git protocol, so the evidence is the record or git's standard error, not a list of
 * refs. The last test leaves git out and starts the wrapper directly.
 */
#include <gtest/gtest.h>

#include "git_command/git_runner.h"
#include "ssh_test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::quoted;
using testing::ScopedEnvironment;
using testing::TempDir;
using Arguments = std::vector<std::string>;

// A program that writes its arguments (NUL-separated) beside itself and exits with the status
// in "<name>-status" when there is one.
fs::path write_recorder(const fs::path& path) {
  // Every argument is followed by a NUL, so blanks, quotes and newlines inside an argument
  // survive. The redirection truncates, so a record holds the latest run only. The closing "exit
  // 0" is needed because a failed "[ -f" test would otherwise leave status 1 as the script's own.
  testing::write_script(path, "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > " +
                                  quoted(fs::path(path.native() + "-argv")) + "\n[ -f " +
                                  quoted(fs::path(path.native() + "-status")) +
                                  " ] && exit $(cat " +
                                  quoted(fs::path(path.native() + "-status")) + ")\nexit 0\n");
  return path;
}

// A missing record gives an empty list, which is how the tests tell that a program was not
// started.
Arguments recorded(const fs::path& program) {
  fs::path argv(program.native() + "-argv");
  if (!fs::exists(argv)) return {};
  return testing::split_nul(testing::read_file(argv));
}

// Real git, run by the door, starts the built application (installed under a path with a blank
// and a quote, with no display) as its SSH command; what the SSH program receives is recorded.
class GitSshWrapper : public testing::WithSshSettings {
 protected:
  // The environment is set in the initializers, before the body starts any process. PATH puts the
  // test's own bin folder ahead of the inherited one, so a plain "ssh" resolves to the recorder
  // while git and the shell tools are still found.
  GitSshWrapper()
      : home_("HOME", home_folder_.path().string()),
        config_home_("XDG_CONFIG_HOME", (home_folder_ / "config").string()),
        no_display_("DISPLAY", std::nullopt),
        no_wayland_("WAYLAND_DISPLAY", std::nullopt),
        no_ssh_command_("GIT_SSH_COMMAND", std::nullopt),
        no_ssh_("GIT_SSH", std::nullopt),
        no_variant_("GIT_SSH_VARIANT", std::nullopt),
        path_("PATH", (folder_ / "bin").string() + ":" +
                          platform::process_environment_value("PATH").value_or("/usr/bin:/bin")) {
    fs::create_directories(folder_ / "bin");
    ssh_ = write_recorder(folder_ / "bin" / "ssh");
    set_git_ssh_wrapper_program(testing::install_wrapper_program(folder_.path()).string());
    testing::make_repository(repository());
  }
  fs::path repository() const { return folder_ / "repo"; }
  // The value is quoted for the shell that runs "git config", so it reaches the configuration
  // unchanged even when it holds quotes of its own.
  void repository_config(const std::string& key, const std::string& value) {
    testing::shell("git -C " + quoted(repository()) + " config " + key + " " +
                   quoted(fs::path(value)));
  }
  // Git ends with an error here because the recorder answers nothing, yet run_git must still hand
  // back an output. Only a run without one fails the test, and an empty output is then returned so
  // that the caller can go on.
  GitOutput ls_remote(const std::string& url, bool automatic) {
    GitRun run = repository_run(repository(), {"ls-remote", url});
    run.automatic = automatic;
    auto output = run_git(run);
    EXPECT_TRUE(output) << (output ? "" : output.error().text());
    return output ? *output : GitOutput{};
  }
  std::string stderr_of(const GitOutput& output) { return output.stderr_bytes; }

  // Both folders must stay declared before the variables below: members are initialised in
  // declaration order and the variables' values are built from the folders' paths.
  TempDir home_folder_;
  TempDir folder_;
  ScopedEnvironment home_, config_home_, no_display_, no_wayland_, no_ssh_command_, no_ssh_,
      no_variant_, path_;
  fs::path ssh_;
};

// The host is compared without regard to case, while the destination is handed on as it was
// written. The repository's core.sshCommand is set to show that it is passed over.
TEST_F(GitSshWrapper, TheSelectedKeyServesTheGithubHostWhateverTheUsersSetup) {
  fs::path key = testing::make_ssh_key(folder_ / "keys" / "id_ed25519");
  select_key(key.string());
  fs::path theirs = write_recorder(folder_ / "bin" / "their-ssh");
  repository_config("core.sshCommand", theirs.string());
  for (std::string destination : {"git@github.com", "git@GitHub.COM"}) {
    ls_remote(destination + ":owner/repo.git", false);
    Arguments argv = recorded(ssh_);
    // Ten leading options, the destination and the remote command make twelve at least. The last
    // two are indexed from the end because git may add options of its own in between.
    ASSERT_GE(argv.size(), 12u) << destination;
    EXPECT_EQ(Arguments(argv.begin(), argv.begin() + 10),
              (Arguments{"-F", "none", "-o", "IdentitiesOnly=yes", "-o",
                         "StrictHostKeyChecking=yes", "-o", "BatchMode=yes", "-i", key.string()}));
    // This also catches a second pass that started nothing: the record would still name the first
    // pass's destination.
    EXPECT_EQ(argv[argv.size() - 2], destination);
    EXPECT_EQ(argv.back(), "git-upload-pack 'owner/repo.git'");
  }
  EXPECT_TRUE(recorded(theirs).empty()) << "core.sshCommand plays no part for GitHub";
}

// A selected key puts the wrapper in the way of interactive runs, but for a host other than GitHub
// it must hand over to the user's command, including its shell quoting.
TEST_F(GitSshWrapper, AnotherHostRunsTheUsersCommandThroughTheShell) {
  fs::path key = testing::make_ssh_key(folder_ / "keys" / "id_ed25519");
  select_key(key.string());
  fs::path theirs = write_recorder(folder_ / "bin" / "their ssh");
  // Quoted twice on purpose: here for the shell that will run the SSH command, and again in
  // repository_config for the shell that stores it.
  repository_config("core.sshCommand", quoted(theirs) + " --flag 'with blanks \"and quotes\"'");
  ls_remote("git@example.org:owner/repo.git", false);
  Arguments argv = recorded(theirs);
  // Two arguments of the command itself, then at least the destination and the remote command.
  ASSERT_GE(argv.size(), 4u);
  EXPECT_EQ(argv[0], "--flag");
  EXPECT_EQ(argv[1], "with blanks \"and quotes\"") << "arrives as one argument";
  EXPECT_EQ(argv[argv.size() - 2], "git@example.org");
  EXPECT_TRUE(recorded(ssh_).empty());
}

TEST_F(GitSshWrapper, AutomaticRunsAskNothingAndIgnoreTheRepositorysCommand) {
  fs::path hostile = write_recorder(folder_ / "bin" / "hostile");
  repository_config("core.sshCommand", hostile.string());
  // No key is selected, so this shows that an automatic run passes through the wrapper regardless
  // and falls back to the ssh found on PATH.
  ls_remote("git@example.org:owner/repo.git", true);
  EXPECT_TRUE(recorded(hostile).empty()) << "a repository's own command never runs unasked";
  Arguments argv = recorded(ssh_);
  ASSERT_GE(argv.size(), 4u);
  // The position matters: OpenSSH keeps the first value it meets for an option, so leading options
  // win over later ones.
  EXPECT_EQ(Arguments(argv.begin(), argv.begin() + 4),
            (Arguments{"-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=yes"}));

  // The user's own command (their global configuration) runs, in batch mode.
  fs::path theirs = write_recorder(folder_ / "bin" / "their-ssh");
  // The repository's command is still configured and would outrank the global one by git's usual
  // precedence. The wrapper has to read the global value in spite of it.
  testing::write_file(home_folder_ / ".gitconfig",
                      "[core]\n\tsshCommand = " + theirs.string() + " -x\n");
  ls_remote("git@example.org:owner/repo.git", true);
  argv = recorded(theirs);
  ASSERT_GE(argv.size(), 5u);
  // The command's own "-x" stays first, and the batch options follow it, ahead of what git passes.
  EXPECT_EQ(Arguments(argv.begin(), argv.begin() + 5),
            (Arguments{"-x", "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=yes"}));
  EXPECT_TRUE(recorded(hostile).empty());
}

// Another account's repository: git's ownership check keeps its configuration out, for git and
// for the wrapper's own reading, so that account's core.sshCommand never runs as this user.
TEST_F(GitSshWrapper, AnotherAccountsSshCommandNeverRuns) {
  // Changing a folder's owner takes root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give a folder to another account";
  // This run is interactive, and such a run goes through the wrapper only when a key is selected.
  select_key(testing::make_ssh_key(folder_ / "keys" / "id_ed25519").string());
  fs::path hostile = write_recorder(folder_ / "bin" / "hostile");
  repository_config("core.sshCommand", hostile.string());
  testing::shell("chown -R 65534:65534 " + quoted(repository()));
  GitRun run = repository_run(repository(), {"ls-remote", "git@example.org:owner/repo.git"});
  auto output = run_git(run);
  // The folder is given back before the assertions, since a failing ASSERT leaves the test at
  // once.
  testing::shell("chown -R 0:0 " + quoted(repository()));
  ASSERT_TRUE(output);
  EXPECT_TRUE(recorded(hostile).empty());
  EXPECT_FALSE(recorded(ssh_).empty()) << "the user's own ssh served instead";
}

TEST_F(GitSshWrapper, VariantsOfTheUsersOwnProgram) {
  fs::path plink = write_recorder(folder_ / "bin" / "plink");
  {
    // The scope ends the variable with this run. Left in place, GIT_SSH_COMMAND would take
    // precedence over the configuration the later steps rely on.
    ScopedEnvironment users("GIT_SSH_COMMAND", plink.string());
    ls_remote("ssh://git@example.org:2222/owner/repo.git", true);
  }
  EXPECT_EQ(recorded(plink), (Arguments{"-batch", "-P", "2222", "git@example.org",
                                        "git-upload-pack '/owner/repo.git'"}))
      << "SendEnv dropped, the port option renamed, batch mode added";

  // An automatic run takes the variant from the user's own configuration only.
  testing::write_file(home_folder_ / ".gitconfig", "[ssh]\n\tvariant = Simple\n");
  // The simple variant takes no options, so there is no way to ask for batch mode and the wrapper
  // refuses. Its message comes back through git's standard error. The capital letter does not keep
  // the value from being recognised.
  std::string automatic = stderr_of(ls_remote("git@example.org:owner/repo.git", true));
  EXPECT_NE(automatic.find("Automatic Git cannot safely disable prompts for this SSH variant."),
            std::string::npos)
      << automatic;
  // An interactive run goes through the wrapper once a key is selected.
  select_key(testing::make_ssh_key(folder_ / "keys" / "id_ed25519").string());
  // Emptying the global file leaves the repository's ssh.variant as the only setting, which an
  // interactive run does honour.
  testing::write_file(home_folder_ / ".gitconfig", "");
  repository_config("ssh.variant", "Simple");
  // The port in the URL makes git pass a port option, which the simple variant has no form for.
  std::string port = stderr_of(ls_remote("ssh://git@example.org:2222/owner/repo.git", false));
  EXPECT_NE(port.find("The existing SSH variant does not support a port"), std::string::npos)
      << port;
}

TEST_F(GitSshWrapper, ADeletedKeyIsReportedToGit) {
  // The path is selected without a file ever being made there.
  select_key((folder_ / "keys" / "gone").string());
  std::string errors = stderr_of(ls_remote("git@github.com:owner/repo.git", false));
  EXPECT_NE(errors.find("The selected Vellumark SSH key is unavailable. Open Settings → SSH to "
                        "select it again."),
            std::string::npos)
      << errors;
  // The wrapper stops instead of trying ssh without the selected key.
  EXPECT_TRUE(recorded(ssh_).empty());
}

// The wrapper as git starts it: its exit status is the SSH program's.
TEST_F(GitSshWrapper, TheSshProgramsStatusIsTheWrappers) {
  fs::path wrapper = testing::install_wrapper_program(folder_ / "direct");
  testing::ProgramOptions options;
  // These are the variables a git run would have received beforehand; setting them by hand lets
  // the wrapper be started without git.
  options.environment = {{"VELLUMARK_SSH_GIT", "/usr/bin/git"},
                         {"VELLUMARK_SSH_EXECUTABLE", ssh_.string()},
                         {"VELLUMARK_ORIGINAL_SSH_VARIANT", "ssh"},
                         {"VELLUMARK_ORIGINAL_SSH_COMMAND", std::nullopt},
                         {"DISPLAY", std::nullopt}};
  struct Case {
    std::string body;
    int status;
  };
  // A program ended by a signal is reported the way a shell does it, as 128 plus the signal
  // number: SIGTERM is 15, so 143.
  const Case cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"kill -TERM $$", 128 + SIGTERM}};
  for (const Case& c : cases) {
    // Each case overwrites the recorder with a script that just ends in the wanted way.
    testing::write_script(ssh_, c.body + "\n");
    auto run =
        testing::run_program({wrapper.string(), "--vellumark-git-ssh", "host", "cmd"}, options);
    EXPECT_EQ(run.exit_status, c.status) << c.body << run.err;
  }

  // For plink the options have to be translated, and a trailing "-o" has no value to translate, so
  // the wrapper fails with its own message and status 1.
  options.environment["VELLUMARK_ORIGINAL_SSH_VARIANT"] = "plink";
  auto missing =
      testing::run_program({wrapper.string(), "--vellumark-git-ssh", "host", "-o"}, options);
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.err, "Missing SSH option\n");

  // Without the path of git the wrapper cannot go on, however well formed the arguments are.
  options.environment["VELLUMARK_SSH_GIT"] = std::nullopt;
  auto no_context =
      testing::run_program({wrapper.string(), "--vellumark-git-ssh", "host"}, options);
  EXPECT_EQ(no_context.exit_status, 1);
  EXPECT_EQ(no_context.err, "Missing Git SSH context\n");
}

}  // namespace
}  // namespace vellumark
