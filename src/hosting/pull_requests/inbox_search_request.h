#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vellumark::hosting {

// The inbox arguments as the command received them, unchanged.
struct PullRequestSearchRequest {
  std::vector<std::string> authors{};
  std::optional<std::string> repository{};  // a repository of `organization`, without owner
  std::optional<std::string> after{};       // the previous page's endCursor
  std::optional<std::string> organization{};
  std::optional<std::string> search{};
  bool closed = false;
};

}  // namespace vellumark::hosting
