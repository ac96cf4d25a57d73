#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace vellumark {

// The flag a running tracked operation polls; set once, never cleared.
using CancellationFlag = std::shared_ptr<std::atomic<bool>>;

// The process-wide registry of cancellable git operations, keyed by (path text, log entry id).
// Paths are compared as exact texts.
CancellationFlag register_git_operation(const std::filesystem::path& path, std::uint64_t id);
void unregister_git_operation(const std::filesystem::path& path, std::uint64_t id);
// True when such an operation was registered; its flag is now set.
bool cancel_registered_git_operation(const std::filesystem::path& path, std::uint64_t id);
// True when at least one operation was registered under the path; all their flags are set.
bool cancel_git_operations_for_path(const std::filesystem::path& path);

}  // namespace vellumark
