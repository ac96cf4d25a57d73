#pragma once

// The commits a drop or reorder names, resolved, and HEAD's first-parent line down to them,
// walked on a thread of their own while the caller inspects the repository. The walk starts
// from HEAD by name, since HEAD's commit is known only once the inspection ends; a line it found
// serves only when it began at the commit the inspection then found, and is walked again from
// that commit otherwise. The caller still refuses in its own order, the inspection's first.

#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history_actions/first_parent_line.h"

namespace vellumark {

class FirstParentWalksBeside {
 public:
  // Resolves `revisions` in `path` (the first that fails is the answer) and walks HEAD's line
  // down to each of them.
  FirstParentWalksBeside(std::filesystem::path path, std::vector<std::string> revisions);
  FirstParentWalksBeside(const FirstParentWalksBeside&) = delete;
  FirstParentWalksBeside& operator=(const FirstParentWalksBeside&) = delete;
  // Waits for any work still running.
  ~FirstParentWalksBeside();

  // The full ids of the revisions, in order.
  Result<std::vector<std::string>> ids();

  // first_parent_line_down_to(repository, head, commit), for `commit` among the ids: the line
  // walked beside when its top was `head`, a new walk otherwise.
  Result<std::optional<std::vector<LineCommit>>> line_down_to(
      const std::filesystem::path& repository, const std::string& head, const std::string& commit);

  struct Walk {
    std::string commit;
    FirstParentWalk walked;
  };
  struct Found {
    Result<std::vector<std::string>> ids;
    std::vector<Walk> walks;
  };

 private:
  const Found& found();

  std::future<Found> future_;
  std::optional<Found> found_;
};

}  // namespace vellumark
