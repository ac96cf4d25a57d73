#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vellumark {

// One stash as git lists it, newest first.
struct StashEntry {
  std::string reference;  // the reflog selector, "stash@{0}"
  std::string commit;
  std::optional<std::string> base_commit;  // the first parent: where HEAD stood
  // What the base became through the rebases of the checked-out branch; none without one.
  std::optional<std::string> graph_base_commit;
  std::string message;  // the reflog subject as git prints it
  std::uint64_t created_at = 0;
  bool operator==(const StashEntry&) const = default;
};

}  // namespace vellumark
