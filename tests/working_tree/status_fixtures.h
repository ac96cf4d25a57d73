#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lib/repository_caches.h"
#include "repository/repository_stamp.h"
#include "repository/repository_test_support.h"
#include "support/temp_dir.h"
#include "working_tree/cli_status.h"
#include "working_tree/differential_harness.h"
#include "working_tree/kept_line_counts.h"
#include "working_tree/line_counts.h"
#include "working_tree/unstaged_counts_job.h"
#include "working_tree/working_tree_records.h"

namespace vellumark::testing {

// A settle time short enough for tests while the object lives: files and indexes written by a
// fixture count as settled once settle() has waited past it.
inline constexpr auto kShortSettleTime = std::chrono::milliseconds(20);
class ShortSettleTime {
 public:
  ShortSettleTime() { set_stamp_settle_time(kShortSettleTime); }
  ~ShortSettleTime() { set_stamp_settle_time(std::chrono::milliseconds(100)); }
  ShortSettleTime(const ShortSettleTime&) = delete;
  ShortSettleTime& operator=(const ShortSettleTime&) = delete;
};
inline void settle() { std::this_thread::sleep_for(kShortSettleTime * 3); }

// A test in a git environment of its own with a temp folder, that keeps its line counts in a
// cache of its own and leaves no count under way.
class KeptCountsTest : public ::testing::Test {
 protected:
  void SetUp() override { stop_unstaged_counts_jobs(); }
  void TearDown() override { stop_unstaged_counts_jobs(); }

  IsolatedGitEnvironment environment_;
  TempDir root_;
  RepositoryCache cache_;
};

// Fixture git runs must succeed; a failed one fails the test with git's own words. Standard
// output as git printed it, its last line feed kept.
inline std::string git_ok_printed(const std::filesystem::path& folder,
                                  const std::vector<std::string>& arguments) {
  ProgramResult result = git_in(folder, arguments);
  EXPECT_EQ(result.exit_status, 0)
      << "git " << ::testing::PrintToString(arguments) << ": " << result.err;
  return result.out;
}

// A repository at root/name with the files committed (an empty list leaves the branch unborn).
inline std::filesystem::path committed_repository(
    const std::filesystem::path& root,
    const std::vector<std::pair<std::string, std::string>>& files,
    const std::string& name = "repo") {
  std::filesystem::path repository = root / name;
  std::filesystem::create_directories(repository);
  git_ok_printed(repository, {"init", "-q"});
  if (files.empty()) return repository;
  for (const auto& [path, content] : files) {
    std::filesystem::create_directories((repository / path).parent_path());
    write_file(repository / path, content);
  }
  git_ok_printed(repository, {"add", "-A"});
  git_ok_printed(repository, {"commit", "-q", "-m", "base"});
  return repository;
}

// Writes one unmerged path straight into the index: stages 1 (base), 2 (ours), 3 (theirs).
inline void stage_conflict(const std::filesystem::path& repository, const std::string& path,
                           const std::vector<int>& stages) {
  write_file(repository / "conflict-blob", path + "\n");
  std::string blob = git_ok_printed(repository, {"hash-object", "-w", "conflict-blob"});
  std::filesystem::remove(repository / "conflict-blob");
  blob.erase(blob.find_last_not_of('\n') + 1);
  std::string info;
  for (int stage : stages) {
    info += "100644 ";
    info += blob;
    info += " " + std::to_string(stage) + "\t";
    info += path;
    info += "\n";
  }
  // update-index takes the lines on its standard input only.
  std::filesystem::path lines = repository.parent_path() / "index-info";
  write_file(lines, info);
  ProgramResult result = run_program(
      {"/bin/sh", "-c", "exec /usr/bin/git -C \"$0\" update-index --index-info < \"$1\"",
       repository.string(), lines.string()});
  EXPECT_EQ(result.exit_status, 0) << result.err;
}

// Turns a committed repository holding a.txt, b.txt and "c d.txt" into one with every kind of
// record the two porcelain forms print differently: a rename, a modification, a deletion, a
// gitlink and an untracked name with an invalid byte (holding `untracked_content`).
inline void change_every_record_kind(const std::filesystem::path& repo,
                                     const std::string& untracked_content) {
  std::filesystem::path inner = committed_repository(repo, {{"s", "s\n"}}, "sub");
  std::string head = git_ok_printed(inner, {"rev-parse", "HEAD"});
  head.erase(head.find_last_not_of('\n') + 1);
  git_ok_printed(repo, {"update-index", "--add", "--cacheinfo", "160000," + head + ",sub"});
  git_ok_printed(repo, {"mv", "a.txt", "renamed.txt"});
  write_file(repo / "b.txt", "changed\n");
  write_file(repo / "bad\xfe name", untracked_content);
  std::filesystem::remove(repo / "c d.txt");
}

// The status roads' answer for the entries read: their JSON, or the error's text.
inline RoadAnswer as_answer(const Result<std::vector<WorkingTreeStatusEntry>>& entries) {
  if (!entries) return std::unexpected(entries.error().payload());
  return encode_working_tree_status_entries(*entries);
}

// Every entry's path and four counts, one text each.
inline std::vector<std::string> shown(const std::vector<WorkingTreeStatusEntry>& entries) {
  auto text = [](const OptionalLineCount& c) { return c ? std::to_string(*c) : "-"; };
  std::vector<std::string> lines;
  lines.reserve(entries.size());
  for (const WorkingTreeStatusEntry& e : entries)
    lines.push_back(e.path + " " + text(e.staged_additions) + "/" + text(e.staged_deletions) + " " +
                    text(e.unstaged_additions) + "/" + text(e.unstaged_deletions));
  return lines;
}

// The counts as a poll that keeps nothing finds them.
inline std::vector<std::string> counted_afresh(const std::filesystem::path& repo) {
  auto entries = read_cli_status_records(repo);
  EXPECT_TRUE(entries) << entries.error().text();
  if (!entries) return {};
  auto applied = apply_line_counts(repo, repo, *entries);
  EXPECT_TRUE(applied) << applied.error().text();
  return shown(*entries);
}

}  // namespace vellumark::testing
