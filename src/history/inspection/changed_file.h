#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vellumark {

// One file a commit or a comparison changed.
struct ChangedFile {
  std::string path;
  std::optional<std::string> old_path;
  std::string status;  // git's raw status, with the score for a rename or copy ("R100")
  std::optional<std::uint64_t> additions;
  std::optional<std::uint64_t> deletions;
  bool binary = false;
  bool submodule = false;
  std::string old_mode;
  std::string new_mode;
  bool mode_changed = false;
  bool operator==(const ChangedFile&) const = default;
};

}  // namespace vellumark
