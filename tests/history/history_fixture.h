#pragma once

// Commit graphs for history tests, written in one git fast-import run so that graphs of hundreds
// of commits with their own dates cost one process.

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "history/history_commit.h"
#include "history/history_log_stream.h"
#include "repository/repository_test_support.h"
#include "support/fast_import.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_repository.h"

namespace vellumark::testing {

// The time the fixture graphs date their commits from.
inline constexpr std::int64_t kBase = 1'700'000'000;

struct FixtureCommit {
  std::vector<int> parents;  // indexes of earlier commits, in parent order
  std::int64_t time = 0;     // author and committer time
  std::string message;
  std::string author_name = "Fixture Author";
  std::string author_email = "fixture@example.invalid";
};

class HistoryGraph {
 public:
  // A commit whose parents are earlier commits; its index is returned.
  int add(std::vector<int> parents, std::int64_t time, std::string message = {},
          std::string author_name = "Fixture Author") {
    if (message.empty()) message = fmt::format("commit {}\n", commits_.size());
    FixtureCommit commit{std::move(parents), time, std::move(message), std::move(author_name)};
    commit.author_email = fmt::format("{}@example.invalid", commit.author_name.substr(0, 3));
    commits_.push_back(std::move(commit));
    return static_cast<int>(commits_.size()) - 1;
  }
  // A chain of `count` commits on `from` (or a new root for -1), one second apart.
  int chain(int from, int count, std::int64_t first_time, std::int64_t step = 1) {
    int tip = from;
    for (int i = 0; i < count; ++i)
      tip = add(tip < 0 ? std::vector<int>{} : std::vector<int>{tip}, first_time + i * step);
    return tip;
  }
  void ref(std::string full_name, int commit) { refs_[std::move(full_name)] = commit; }

  // Writes the graph into an empty repository at `folder` (created with git init) with HEAD on
  // refs/heads/main and a checked-out worktree.
  void write(const std::filesystem::path& folder) const {
    ASSERT_EQ(git_in(folder, {"init", "-q"}).exit_status, 0);
    std::ostringstream stream;
    for (std::size_t i = 0; i < commits_.size(); ++i) {
      const FixtureCommit& commit = commits_[i];
      // Each commit starts from nothing, so parents are exactly those listed.
      stream << "reset refs/fixture/scratch\n";
      stream << "commit refs/fixture/scratch\n";
      stream << "mark :" << i + 1 << "\n";
      std::string who = fmt::format("{} <{}>", commit.author_name, commit.author_email);
      stream << "author " << who << " " << commit.time << " +0000\n";
      stream << "committer " << who << " " << commit.time << " +0000\n";
      stream << "data " << commit.message.size() << "\n" << commit.message << "\n";
      for (std::size_t p = 0; p < commit.parents.size(); ++p)
        stream << (p == 0 ? "from :" : "merge :") << commit.parents[p] + 1 << "\n";
      std::string content = fmt::format("{}\n", i);
      stream << "M 644 inline file.txt\ndata " << content.size() << "\n" << content << "\n";
    }
    for (const auto& [name, commit] : refs_)
      stream << "reset " << name << "\nfrom :" << commit + 1 << "\n\n";
    std::filesystem::path input = folder / ".git" / "fixture-import";
    write_file(input, stream.str());
    ProgramResult imported = fast_import(folder, input);
    ASSERT_EQ(imported.exit_status, 0) << imported.err;
    std::filesystem::remove(input);
    ASSERT_EQ(git_in(folder, {"update-ref", "-d", "refs/fixture/scratch"}).exit_status, 0);
    ASSERT_EQ(git_in(folder, {"symbolic-ref", "HEAD", "refs/heads/main"}).exit_status, 0);
    if (refs_.contains("refs/heads/main")) {
      ASSERT_EQ(git_in(folder, {"reset", "-q", "--hard"}).exit_status, 0);
    }
  }

  std::size_t size() const { return commits_.size(); }

 private:
  std::vector<FixtureCommit> commits_;
  std::map<std::string, int> refs_;
};

// The ids `git log --date-order` prints for the revisions, newest first.
inline std::vector<std::string> git_log_ids(const std::filesystem::path& folder,
                                            const std::vector<std::string>& revisions) {
  std::vector<std::string> arguments{"log", "--date-order", "--format=%H"};
  arguments.insert(arguments.end(), revisions.begin(), revisions.end());
  arguments.push_back("--");
  ProgramResult log = git_in(folder, arguments);
  std::vector<std::string> ids;
  std::istringstream lines(log.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) ids.push_back(line);
  return ids;
}

// The page the history would show for `revision`: each commit with its parents, newest first.
inline std::vector<HistoryCommit> commits_with_parents(const std::filesystem::path& folder,
                                                       const std::string& revision) {
  ProgramResult listed = git_in(folder, {"rev-list", "--parents", revision});
  EXPECT_EQ(listed.exit_status, 0) << listed.err;
  std::vector<HistoryCommit> commits;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    HistoryCommit commit;
    fields >> commit.id;
    for (std::string parent; fields >> parent;) commit.parents.push_back(parent);
    commits.push_back(std::move(commit));
  }
  return commits;
}

// Stages everything and commits it, an empty commit when nothing changed.
inline void commit_all(const std::filesystem::path& repository, const std::string& message) {
  git_step(repository, {"add", "-A"});
  git_step(repository, {"commit", "-q", "--allow-empty", "-m", message});
}

// The ids of the commits, in their order.
inline std::vector<std::string> commit_ids(std::span<const HistoryCommit> commits) {
  std::vector<std::string> ids;
  ids.reserve(commits.size());
  for (const HistoryCommit& commit : commits) ids.push_back(commit.id);
  return ids;
}

// Added and deleted lines.
using LineTotals = std::pair<std::uint64_t, std::uint64_t>;

// What git's numstat gives each commit against its first parent, with the drivers and
// external diffs switched off as the reads switch them off ("-", a binary file, counts
// nothing).
inline std::map<std::string, LineTotals> git_numstat_totals(const std::filesystem::path& repository,
                                                            const std::vector<std::string>& ids) {
  std::vector<std::string> arguments = {"show",          "--no-walk",    "--first-parent",
                                        "--numstat",     "--no-renames", "--no-textconv",
                                        "--no-ext-diff", "--format=@%H"};
  arguments.insert(arguments.end(), ids.begin(), ids.end());
  ProgramResult shown = git_in(repository, arguments);
  EXPECT_EQ(shown.exit_status, 0) << shown.err;
  std::map<std::string, LineTotals> totals;
  std::string current;
  std::istringstream lines(shown.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with('@')) {
      current = line.substr(1);
      totals[current];
      continue;
    }
    std::istringstream fields(line);
    std::string added, deleted;
    if (!(fields >> added >> deleted) || added == "-") continue;
    totals[current].first += std::stoull(added);
    totals[current].second += std::stoull(deleted);
  }
  return totals;
}

// A time as git prints it ("%at", "%ct") as the records hold it: git prints none for a date
// before 1970 and the digits of one past 64 bits; it shows both at 0, and so do the records.
inline std::int64_t git_shown_seconds(std::string_view printed) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(printed.data(), printed.data() + printed.size(), value);
  if (error != std::errc() || end != printed.data() + printed.size()) return 0;
  return value;
}

// `count` numbered lines of the word: "line 0\n", "line 1\n", ...
inline std::string lines_text(int count, const std::string& word = "line") {
  std::string text;
  for (int i = 0; i < count; ++i) text += fmt::format("{} {}\n", word, i);
  return text;
}

inline std::string git_text(const std::filesystem::path& folder,
                            const std::vector<std::string>& arguments) {
  std::string out = git_in(folder, arguments).out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The lines of `text`, without their line feeds.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A commit of our walk as git's walk with "--parents" prints it: "id parent parent".
inline std::string walk_line(const HistoryWalkEntry& entry) {
  std::string line = entry.id;
  for (const std::string& parent : entry.parents) line += " " + parent;
  return line;
}

// git's "--date-order" walk of the roots, by their names: "id parent parent" a line.
inline std::vector<std::string> git_date_order_walk(const std::filesystem::path& repository,
                                                    std::span<const HistoryRoot> roots) {
  std::vector<std::string> arguments{"rev-list", "--date-order", "--parents"};
  for (const HistoryRoot& root : roots) arguments.push_back(root.full_name);
  arguments.push_back("--");
  return lines_of(git_in(repository, arguments).out);
}

// The roots of a walk of `names` (references or revisions), each with the commit it names.
inline std::vector<HistoryRoot> roots_of(const std::filesystem::path& repository,
                                         const std::vector<std::string>& names) {
  std::vector<HistoryRoot> roots;
  roots.reserve(names.size());
  for (const std::string& name : names)
    roots.push_back({name, git_text(repository, {"rev-parse", name + "^{commit}"})});
  return roots;
}

}  // namespace vellumark::testing
