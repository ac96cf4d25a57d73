// A repository whose own configuration names a program at every place git would run one:
// reading it through every built read command, on both read roads, runs none of them, and an
// automatic fetch runs neither the configured upload-pack nor the configured ssh command.

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/vellumark_call_support.h"
#include "repository/repository_test_support.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_repository.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;

// Every configuration key that names a program, with what the program must do to keep git
// going where it is run at all (a clean filter must pass the content through).
struct ProgramKey {
  // Also names the marker: a program set for core.pager leaves the file core.pager.ran.
  std::string key;
  // Runs after the marker is written, so a program that ends with exit 1 is noticed as well.
  std::string body;
};

// The "marked" sections take effect through the attributes that SetUp writes for *.txt files.
// Without those, git would have no reason to start these filters or the textconv.
const std::vector<ProgramKey> kProgramKeys = {
    {"core.fsmonitor", "exit 1"},
    {"filter.marked.clean", "cat"},
    {"filter.marked.smudge", "cat"},
    {"diff.external", "exit 0"},
    {"diff.marked.textconv", "cat \"$1\""},
    {"core.pager", "cat"},
    {"gpg.program", "exit 1"},
    {"gpg.ssh.program", "exit 1"},
    {"core.askPass", "echo nobody"},
    {"core.sshCommand", "exit 1"},
    {"remote.origin.uploadpack", "exit 1"},
    {"core.editor", "exit 0"},
    {"sequence.editor", "exit 0"},
    {"credential.helper", "exit 0"},
};

// Hooks that a read could set off if it wrote the index or a reference.
const std::vector<std::string> kHooks = {"post-index-change", "reference-transaction", "pre-commit",
                                         "post-checkout", "pre-auto-gc"};

// Every test starts with a clone whose configuration and hooks point at marker scripts. A script
// that runs leaves a .ran file in the markers folder, so a test runs a command and then looks at
// which files appeared.
class UntrustedConfiguration : public ::testing::Test {
 protected:
  // The order matters: all commits are made before any program or hook is set, since the set-up's
  // own git commands would otherwise run them and leave markers that look like the work of a read.
  void SetUp() override {
    fs::create_directories(markers());
    build_origin();
    git(work_.path(), {"clone", "-q", origin().string(), repo().string()});
    git(repo(), {"config", "user.name", "Owner"});
    git(repo(), {"config", "user.email", "owner@example.invalid"});
    // No filter called marked is configured yet, so git adds the files unchanged.
    testing::write_file(repo() / ".gitattributes", "*.txt filter=marked diff=marked\n");
    testing::write_file(repo() / "a.txt", "one\ntwo\n");
    git(repo(), {"add", "-A"});
    git(repo(), {"commit", "-q", "-m", "attributes"});
    commit_signed_commit();
    // Leaves one changed tracked file and one untracked file. To compare the changed one with the
    // index, git status has to put it through the clean filter.
    testing::write_file(repo() / "a.txt", "one\nchanged\n");
    testing::write_file(repo() / "untracked.txt", "new\n");
    for (const ProgramKey& program : kProgramKeys) {
      std::string name = program.key;
      fs::path script = markers() / ("program-" + name);
      write_marker_script(script, name, program.body);
      // The leading "!" makes git pass the rest to the shell as the helper command. The other keys
      // take the bare path of the script.
      std::string value =
          program.key == "credential.helper" ? "!" + script.string() : script.string();
      git(repo(), {"config", program.key, value});
    }
    fs::path hooks = repo() / ".git" / "hooks";
    // The hooks need no body, as leaving the marker is all they have to do.
    for (const std::string& hook : kHooks) write_marker_script(hooks / hook, "hook-" + hook, "");
  }

  fs::path origin() const { return work_.path() / "origin"; }
  fs::path repo() const { return work_.path() / "repo"; }
  fs::path markers() const { return work_.path() / "markers"; }

  void write_marker_script(const fs::path& path, const std::string& name, const std::string& body) {
    // The marker's full path is written into the script, because git may start it from any folder.
    // Arguments are appended, so repeated runs add lines to one file. The scripts themselves do
    // not end in .ran and are not counted as markers.
    testing::write_file(path, "#!/bin/sh\necho \"$*\" >> '" + (markers() / name).string() +
                                  ".ran'\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
  }

  // Returns the output as git printed it, so a single id still carries its newline, which callers
  // remove before using it in text.
  std::string git(const fs::path& folder, const std::vector<std::string>& arguments) {
    return testing::git_ok_raw(folder, arguments);
  }

  // Makes a base commit on main, one commit on topic, and a merge of the two; --no-ff forces a
  // merge commit where git could simply move main forward. The clone adds two commits, so there
  // HEAD is the signed one, HEAD~1 the attributes commit, HEAD~2 the merge and HEAD~3 the base.
  // The first branch of a new repository has to be called main here.
  void build_origin() {
    fs::create_directories(origin());
    git(origin(), {"init", "-q"});
    testing::write_file(origin() / "base.txt", "base\n");
    git(origin(), {"add", "-A"});
    git(origin(), {"commit", "-q", "-m", "base"});
    git(origin(), {"checkout", "-q", "-b", "topic"});
    testing::write_file(origin() / "topic.txt", "topic\n");
    git(origin(), {"add", "-A"});
    git(origin(), {"commit", "-q", "-m", "topic"});
    git(origin(), {"checkout", "-q", "main"});
    git(origin(), {"merge", "-q", "--no-ff", "-m", "merge", "topic"});
  }

  // A commit with a signature block, so that reading its signature would start gpg.program.
  void commit_signed_commit() {
    // Reusing the tree of HEAD keeps the index and the files in step when main moves to the new
    // commit, so no checkout is needed.
    std::string tree = git(repo(), {"rev-parse", "HEAD^{tree}"});
    std::string parent = git(repo(), {"rev-parse", "HEAD"});
    tree.pop_back();
    parent.pop_back();
    // Written out by hand, so no signing program is needed. In a commit object each further line
    // of the signature starts with a space, even the empty one, and the first truly empty line
    // ends the headers and begins the message.
    std::string object = "tree " + tree + "\nparent " + parent +
                         "\nauthor Owner <owner@example.invalid> 1704164645 +0000"
                         "\ncommitter Owner <owner@example.invalid> 1704164645 +0000"
                         "\ngpgsig -----BEGIN PGP SIGNATURE-----\n \n iQEzBAABCAAdFiEE\n "
                         "-----END PGP SIGNATURE-----\n\nsigned\n";
    testing::write_file(work_.path() / "signed-commit", object);
    std::string id = git(
        repo(), {"hash-object", "-t", "commit", "-w", (work_.path() / "signed-commit").string()});
    id.pop_back();
    // Moves main directly; HEAD follows because main is the branch checked out.
    git(repo(), {"update-ref", "refs/heads/main", id});
    signed_ = id;
  }

  testing::ProgramResult call(const std::string& command, const json& arguments,
                              const std::string& backend) {
    testing::ProgramOptions options;
    // The backend is set for each call, so the same read can be sent down either road.
    options.environment["VELLUMARK_READ_BACKEND"] = backend;
    options.environment["VELLUMARK_GIT"] = std::nullopt;
    return testing::run_vellumark_call(data_.path(), home_.path(), command, arguments.dump(),
                                       options);
  }

  // The markers written so far, without the clean filter that git status needs.
  std::set<std::string> programs_that_ran(bool allow_clean_filter) {
    std::set<std::string> ran;
    for (const auto& entry : fs::directory_iterator(markers())) {
      std::string name = entry.path().filename();
      // Skips the scripts, which lie in the same folder. Cutting the four characters of ".ran"
      // then turns filter.marked.clean.ran back into its key.
      if (!name.ends_with(".ran")) continue;
      name.resize(name.size() - 4);
      // Leaves out the clean filter alone; the smudge filter and every other program are still
      // reported.
      if (allow_clean_filter && name == "filter.marked.clean") continue;
      ran.insert(name);
    }
    return ran;
  }

  // Removes the markers and leaves the scripts, since the repository's configuration still points
  // at them.
  void clear_markers() {
    for (const auto& entry : fs::directory_iterator(markers())) {
      if (entry.path().extension() == ".ran") fs::remove(entry.path());
    }
  }

  testing::WithoutGitVariables no_git_variables_;
  TempDir data_;
  TempDir home_;
  TempDir work_;
  std::string signed_;
};

TEST_F(UntrustedConfiguration, NoReadCommandRunsAProgramTheRepositoryNames) {
  const std::string path = repo().string();
  struct Read {
    std::string command;
    json arguments;
    // True only for the two commands that look at the working tree, where a changed file must be
    // filtered before it can be compared.
    bool may_run_clean_filter;
  };
  // The arguments are chosen so that a program would have a reason to start: the signed commit has
  // a signature to check, HEAD~1 is the commit that added a.txt with its diff attribute, and the
  // span from HEAD~3 to HEAD takes in that file as well.
  const std::vector<Read> reads = {
      {"open_repository", {{"path", path}}, false},
      {"bootstrap_repository_state", json::object(), false},
      {"query_working_tree_status", {{"path", path}, {"generation", 1}}, true},
      {"query_repository_file_tree", {{"path", path}, {"generation", 1}}, true},
      {"query_repository_references", {{"path", path}, {"query", ""}}, false},
      {"query_commit_history",
       {{"path", path}, {"query", ""}, {"generation", 1}, {"pinnedBranches", json::array()}},
       false},
      {"query_anchored_commit_history",
       {{"path", path},
        {"query", ""},
        {"target", "HEAD~1"},
        {"generation", 1},
        {"pinnedBranches", json::array()}},
       false},
      {"query_commit_search",
       {{"path", path},
        {"query", ""},
        {"searchQuery", "topic"},
        {"includeBody", true},
        {"generation", 1},
        {"pinnedBranches", json::array()}},
       false},
      {"query_commit_details", {{"path", path}, {"commit", signed_}, {"generation", 1}}, false},
      {"query_commit_details", {{"path", path}, {"commit", "HEAD~1"}, {"generation", 1}}, false},
      {"query_compare_diff_details",
       {{"path", path}, {"base", "HEAD~3"}, {"target", "HEAD"}, {"generation", 1}},
       false},
      {"query_commit_file_patch",
       {{"path", path},
        {"commit", "HEAD~1"},
        {"filePath", "a.txt"},
        {"whitespace", "show"},
        {"generation", 1}},
       false},
      {"query_compare_file_patch",
       {{"path", path},
        {"base", "HEAD~3"},
        {"target", "HEAD"},
        {"filePath", "a.txt"},
        {"whitespace", "show"},
        {"generation", 1}},
       false},
      {"query_line_blame",
       {{"path", path},
        {"revision", "HEAD"},
        {"filePath", "a.txt"},
        {"startLine", 1},
        {"endLine", 2},
        {"generation", 1}},
       false},
  };
  for (const std::string backend : {"cli", "libgit2"}) {
    for (const Read& read : reads) {
      testing::ProgramResult result = call(read.command, read.arguments, backend);
      // A command that failed early would run no program and pass the marker check for nothing, so
      // each read must also succeed.
      EXPECT_EQ(result.exit_status, 0)
          << read.command << " (" << backend << "): " << result.out << result.err;
      EXPECT_EQ(programs_that_ran(read.may_run_clean_filter), std::set<std::string>{})
          << read.command << " (" << backend << ")";
      // Clears after each read, so that a marker is blamed on the command that caused it and an
      // allowed clean filter does not carry over.
      clear_markers();
    }
  }
}

TEST_F(UntrustedConfiguration, AnAutomaticFetchRunsGitsOwnUploadPackAndNoConfiguredSsh) {
  // Adds a commit that the clone does not have, so the two ids compared at the end can only match
  // if the fetch brought it over.
  testing::write_file(origin() / "later.txt", "later\n");
  git(origin(), {"add", "-A"});
  git(origin(), {"commit", "-q", "-m", "later"});
  testing::ProgramResult fetched =
      call("fetch_all_remotes", {{"path", repo().string()}, {"automatic", true}}, "cli");
  // The configured upload-pack ends with exit 1, so a fetch that used it could not succeed.
  EXPECT_EQ(fetched.exit_status, 0) << fetched.out << fetched.err;
  // Only the three programs named below are ruled out. Other markers, such as one from a hook that
  // runs when a reference is updated, are not judged here.
  std::set<std::string> ran = programs_that_ran(true);
  EXPECT_FALSE(ran.contains("remote.origin.uploadpack"));
  EXPECT_FALSE(ran.contains("core.sshCommand"));
  EXPECT_FALSE(ran.contains("core.fsmonitor"));
  // Both ids keep their trailing newline, which does not matter as they are only compared with
  // each other.
  std::string remote_main = git(repo(), {"rev-parse", "refs/remotes/origin/main"});
  std::string origin_main = git(origin(), {"rev-parse", "main"});
  EXPECT_EQ(remote_main, origin_main) << "the fetch itself worked";
}

}  // namespace
}  // namespace vellumark
