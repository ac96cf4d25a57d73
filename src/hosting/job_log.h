#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hosting/gh_runners.h"

namespace vellumark::hosting {

// The end of one job's plain-text log.
struct HostingJobLog {
  std::string text;
  // Earlier bytes of the log were dropped.
  bool truncated = false;
};

inline constexpr std::size_t kJobLogTail = 65'536;
inline constexpr std::size_t kJobLogStderrKept = 16'384;

// `gh run view <run> --job <job> --log --repo <repository>` with a 40-second deadline: the last
// 65,536 bytes of the log, however long it is. Records the job-log evidence after gh was found.
GhResult<HostingJobLog> query_hosting_job_log_work(const std::string& repository,
                                                   std::uint64_t run_id, std::uint64_t job_id);

}  // namespace vellumark::hosting
