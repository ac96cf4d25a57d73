#pragma once

// A file's text as lines, read from and written back to the working tree or the index, so that
// a line action changes only the lines it addresses: every other byte, the file's mode and its
// index entry's mode come back as they were.
//
// Working-tree files are found beneath the worktree folder by the confined resolver (links
// followed only while they stay inside, never into ".git") and are neither read nor written
// through a symbolic link; a write goes to a temporary file beside the target, synced, then
// renamed over it with the target's mode.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "errors/app_error.h"

namespace vellumark {

using FileLines = std::vector<std::string>;

// Refused unless relative, of plain names, outside ".git": "selected file path is outside the
// repository worktree".
Result<void> check_confined_file_path(const std::string& file_path);

struct WorkingTreeFileLines {
  FileLines lines;
  bool executable = false;
};

Result<WorkingTreeFileLines> read_working_tree_file_lines(const std::filesystem::path& root,
                                                          const std::string& file_path);

// The file must exist: no folder and no file is created.
Result<void> write_working_tree_file_lines(const std::filesystem::path& root,
                                           const std::string& file_path, const FileLines& lines);

// The bytes, written as above; a file that is not there is created with `new_file_mode`.
Result<void> write_working_tree_file_bytes(const std::filesystem::path& root,
                                           const std::string& file_path, std::string_view bytes,
                                           unsigned new_file_mode = 0644);

// The file's bytes, or none when nothing is there.
Result<std::optional<std::string>> read_working_tree_file_bytes(const std::filesystem::path& root,
                                                                const std::string& file_path);

// The file taken away; one that is already gone is no error.
Result<void> remove_working_tree_file(const std::filesystem::path& root,
                                      const std::string& file_path);

// The file's ordinary (stage 0) index entry: its mode and lines, read as ":0:" + path so that
// a name like "1:x" is never read as a stage. None when the index has no such entry. A
// submodule or a symbolic link is refused.
struct IndexFileLines {
  std::string mode;
  FileLines lines;
};
Result<std::optional<IndexFileLines>> read_index_file_lines(const std::filesystem::path& repository,
                                                            const std::string& file_path);

// The lines stored as a blob (no filter, no line-ending conversion) and set as the file's
// ordinary entry with that mode: two runs, both in the git operation log.
Result<void> write_index_file_lines(const std::filesystem::path& repository,
                                    const std::string& file_path, const FileLines& lines,
                                    const std::string& mode);

std::string join_file_lines(const FileLines& lines);

}  // namespace vellumark
