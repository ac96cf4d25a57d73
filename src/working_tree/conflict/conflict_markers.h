#pragma once

// The regions a conflicted merge leaves in a file: a start marker ("<<<<<<< "), an optional
// base marker ("||||||| "), a separator ("=======") and an end marker (">>>>>>> "), each in
// the first column. A file whose "conflict-marker-size" attribute is larger gets markers of
// that many characters, and only those are its markers.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"

namespace vellumark {

inline constexpr std::size_t kDefaultConflictMarkerSize = 7;

struct ConflictRegion {
  std::uint64_t index = 0;
  std::uint32_t start_line = 0;  // 1-based, the start marker's line
  std::uint32_t end_line = 0;    // the end marker's line
  std::string current_label;
  std::optional<std::string> base_label;
  std::string incoming_label;
  std::string current;
  std::optional<std::string> base;
  std::string incoming;
  bool operator==(const ConflictRegion&) const = default;
};

// Full object ids to the names their sides are shown by.
using ConflictLabelTable = std::map<std::string, std::string, std::less<>>;

struct ConflictMarkerNames {
  std::optional<std::string> head;  // what "HEAD" in a marker stands for
  const ConflictLabelTable* labels = nullptr;
};

// The complete regions in text order. A start marker without a separator opens none, and one
// whose end marker is missing ends the scan. Works on any bytes: the sections are the bytes
// between the markers, line endings included.
std::vector<ConflictRegion> parse_conflict_markers(
    std::string_view text, const ConflictMarkerNames& names = {},
    std::size_t marker_size = kDefaultConflictMarkerSize);

// The name a marker line gives its side: none when it gives none.
std::optional<std::string> conflict_marker_label(std::string_view line, char marker,
                                                 std::size_t marker_size,
                                                 const ConflictMarkerNames& names);

std::size_t count_conflict_regions(std::string_view text,
                                   std::size_t marker_size = kDefaultConflictMarkerSize);

// The file's "conflict-marker-size" attribute as git reads it in the working tree; the default
// when it is unset, unreadable or no git repository is there.
std::size_t read_conflict_marker_size(const std::filesystem::path& worktree_root,
                                      std::string_view file_path);

// Whether the working-tree file holds a complete region with its own marker size; a missing
// file holds none.
Result<bool> read_conflicted_file(const std::filesystem::path& worktree_root,
                                  const std::filesystem::path& file_path);

}  // namespace vellumark
