#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "errors/app_error.h"

namespace vellumark {

struct LibraryReferenceEntry {
  std::string name;
  std::string target;
  std::optional<std::string> symbolic_target;
};

// HEAD and the references as libgit2 read them, handed to the inspection. Paths canonical.
struct LibraryRepositoryInspection {
  std::filesystem::path git_directory;
  std::filesystem::path common_directory;
  std::vector<LibraryReferenceEntry> references;
  std::optional<std::filesystem::path> working_directory;
  std::optional<std::string> head_symbolic_target;
  std::optional<std::string> head_commit;
  bool bare = false;
};

// The library's reading of the repository, or a refusal whose text is a short code naming why
// git may answer differently ("open_failed", "object_format" ...).
Result<LibraryRepositoryInspection> inspect_repository_with_libgit2(
    const std::filesystem::path& inspected);

// Asked before the inspection's first stage; never fails and writes one "read_backend" record
// whenever the backend is libgit2 (a fall-back names its reason).
std::optional<LibraryRepositoryInspection> try_libgit2_repository_inspection(
    const std::filesystem::path& inspected);

// Stable, by name in byte order.
void sort_references_by_name(std::vector<LibraryReferenceEntry>& entries);

std::expected<std::filesystem::path, std::string> canonical_path(const std::filesystem::path& path);

}  // namespace vellumark
