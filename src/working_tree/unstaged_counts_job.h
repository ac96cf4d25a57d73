#pragma once

// Unstaged counts of many changed files taken in the background, a run of files at a time in
// the status's order, so that a poll of thousands of changes can answer once git's status is
// read with the counts finished by then, and a later poll with the rest. A job counts as
// count_unstaged_with_attributes does, at a lower priority than the poll's own work and git's
// status, which the reply waits for first.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "working_tree/changed_files_ahead.h"
#include "working_tree/unstaged_library_counts.h"
#include "working_tree/worktree_file_stats.h"

namespace vellumark {

class UnstagedCountsJob {
 public:
  enum class Answer { counted, pending, not_asked };

  // Counts `requests`, each stated (`stats`) before its file is read; `known` as for
  // count_unstaged_with_attributes.
  static std::shared_ptr<UnstagedCountsJob> start(const std::filesystem::path& repository,
                                                  const std::filesystem::path& worktree_root,
                                                  std::vector<UnstagedCountRequest> requests,
                                                  std::vector<StatOfFile> stats,
                                                  std::shared_ptr<const AskedAttributes> known);

  UnstagedCountsJob(const UnstagedCountsJob&) = delete;
  UnstagedCountsJob& operator=(const UnstagedCountsJob&) = delete;
  ~UnstagedCountsJob();

  // Waits until every file is counted or `deadline` has passed (none: until done); true when
  // done.
  bool wait_until(std::optional<std::chrono::steady_clock::time_point> deadline);
  bool done();
  // Stops after the run of files under way and waits for it; what it did not count is then
  // "not asked".
  void stop();
  // How many files the job was given.
  std::size_t asked() const { return requests_.size(); }
  // What the job says of `path` with that index object. Counted: `count` points at it for as
  // long as the job lives. Pending: still to be counted. Not asked: never given, refused to
  // git, or given another index object.
  Answer look_up(const std::string& path, const std::string& index_object,
                 const ChangedCount*& count);
  // What git's attributes said of the files counted so far.
  std::shared_ptr<const AskedAttributes> attributes();

 private:
  struct Source;
  explicit UnstagedCountsJob(std::unique_ptr<Source> source);
  void run();

  std::unique_ptr<Source> source_;
  std::mutex lock_;
  std::condition_variable changed_;
  // Fixed before the job's thread starts, read without the lock.
  std::vector<UnstagedCountRequest> requests_;
  std::unordered_map<std::string, std::size_t> asked_at_;  // path → index into requests_
  // Under the lock.
  bool done_ = false;
  bool stopping_ = false;
  std::size_t counted_through_ = 0;  // requests_ before this are answered
  ChangedCountsAhead counts_;
  std::thread thread_;
};

// Stops every job after the run of files it is counting and waits for it (tests, benchmarks);
// a stopped job answers "not asked" for what it did not count.
void stop_unstaged_counts_jobs();
// Waits until every job has counted everything (tests).
void wait_for_unstaged_counts_jobs();
// While held, jobs count nothing (tests).
void hold_unstaged_counts_jobs(bool held);

}  // namespace vellumark
