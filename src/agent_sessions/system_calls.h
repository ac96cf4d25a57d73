#pragma once

// What the readers and writers of the agents' files share of the system calls: a listed folder
// that is closed with its handle, and a failed call told as its step and the system's reason.

#include <dirent.h>

#include <cstring>
#include <expected>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vellumark::agent_sessions {

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

inline std::unexpected<std::string> failed(std::string_view what, int error) {
  return std::unexpected(fmt::format("{}: {}", what, std::strerror(error)));
}

}  // namespace vellumark::agent_sessions
