#include "tool_compatibility/capability_evidence.h"

#include <fmt/format.h>

#include <atomic>
#include <map>
#include <mutex>
#include <tuple>

#include "git_command/git_runner.h"
#include "git_command/porcelain_fallback.h"
#include "git_command/version_gate.h"
#include "text/utf8.h"
#include "tool_compatibility/version_line_cache.h"

namespace vellumark {
namespace {

using Key = std::tuple<std::string, std::string, std::string>;

struct EvidenceStore {
  std::mutex lock;
  bool unusable = false;
  std::map<Key, CapabilityEvidence, std::less<>> records;
};

// Created by the first record; before that readers answer without running anything.
std::atomic<EvidenceStore*> created{nullptr};

EvidenceStore* existing_store() { return created.load(std::memory_order_acquire); }

EvidenceStore& store() {
  static EvidenceStore* made = [] {
    auto* fresh = new EvidenceStore();  // lives until the process exits
    created.store(fresh, std::memory_order_release);
    return fresh;
  }();
  return *made;
}

// Runs `work` on the records under the lock unless the store is unusable; a throw from inside
// makes it unusable, as a poisoned lock would.
template <typename Work>
bool with_records(EvidenceStore& evidence, Work&& work) {
  std::lock_guard guard(evidence.lock);
  if (evidence.unusable) return false;
  try {
    work(evidence.records);
  } catch (...) {
    evidence.unusable = true;
    throw;
  }
  return true;
}

CapabilitySupport status_of(std::string_view status) {
  if (status == "supported") return CapabilitySupport::supported;
  if (status == "unsupported") return CapabilitySupport::unsupported;
  return CapabilitySupport::unverified;
}

std::optional<std::string> version_line(std::string_view executable) {
  // The gate read git's version line before git's first run: that reading, not a second one.
  std::optional<GitStartupCheck> gate = git_startup_check();
  if (gate && gate->executable == executable)
    remember_tool_version(gate->executable, gate->version_text);
  auto line = cached_tool_version(std::string(executable), kEvidenceVersionLimit);
  if (!line) return std::nullopt;
  return *line;
}

Key key_of(std::string_view tool, std::string_view executable, std::string_view capability) {
  return {std::string(tool), std::string(executable), std::string(capability)};
}

bool is_github_ssh_row(const Key& key) {
  const std::string& capability = std::get<2>(key);
  return capability == "git_github_ssh" || capability == "git_github_ssh_system_identity";
}

std::string_view session_capability(std::string_view tool) {
  return tool == "codex" ? "codex_session" : "claude_session";
}

}  // namespace

void record_tool_capability(std::string_view tool, std::string_view executable,
                            std::string_view capability, std::string_view status,
                            std::string evidence) {
  CapabilityEvidence record{std::move(evidence), version_line(executable), status_of(status)};
  with_records(store(), [&](auto& records) {
    records.insert_or_assign(key_of(tool, executable, capability), std::move(record));
  });
}

void record_git_capability(std::string_view capability, std::string_view status,
                           std::string evidence) {
  Result<std::filesystem::path> git = git_program_path();
  if (!git) return;
  record_tool_capability("git", text::to_utf8_lossy(git->native()), capability, status,
                         std::move(evidence));
}

std::optional<CapabilityEvidence> applicable_capability_evidence(
    std::string_view tool, std::string_view executable, std::string_view capability,
    const std::optional<std::string>& version) {
  EvidenceStore* evidence = existing_store();
  if (evidence == nullptr) return std::nullopt;
  std::optional<CapabilityEvidence> found;
  with_records(*evidence, [&](auto& records) {
    auto held = records.find(key_of(tool, executable, capability));
    if (held != records.end() && held->second.version == version) found = held->second;
  });
  return found;
}

bool tool_capability_usable(std::string_view tool, std::string_view executable,
                            std::string_view capability) {
  if (existing_store() == nullptr) return true;
  auto record =
      applicable_capability_evidence(tool, executable, capability, version_line(executable));
  return !record || record->status != CapabilitySupport::unsupported;
}

std::expected<void, std::string> ensure_agent_session_compatible(std::string_view tool,
                                                                 std::string_view executable) {
  EvidenceStore* evidence = existing_store();
  if (evidence == nullptr) return {};
  std::optional<std::string> version = version_line(executable);
  std::optional<CapabilityEvidence> found;
  bool usable = with_records(*evidence, [&](auto& records) {
    auto held = records.find(key_of(tool, executable, session_capability(tool)));
    if (held != records.end() && held->second.version == version) found = held->second;
  });
  if (!usable) return std::unexpected("Tool compatibility state is unavailable");
  if (found && found->status == CapabilitySupport::unsupported) {
    return std::unexpected(fmt::format(
        "This installed {} version is incompatible with Vellumark: {}", tool, found->evidence));
  }
  return {};
}

void record_agent_session_capability(std::string_view tool, std::string_view executable,
                                     std::string_view status, std::string evidence) {
  record_tool_capability(tool, executable, session_capability(tool), status, std::move(evidence));
}

void record_codex_session_failure(std::string_view executable, std::string_view context,
                                  std::string_view error) {
  bool incompatible = error.find("-32601") != std::string_view::npos ||
                      error.find("-32602") != std::string_view::npos ||
                      error.find("invalid Codex JSON response") != std::string_view::npos;
  record_tool_capability("codex", executable, "codex_session",
                         incompatible ? "unsupported" : "unverified",
                         fmt::format("{}: {}", context, error));
}

void record_repository_inspection_capability() {
  // Gate first, then the store: the recorded git cannot be forgotten in between.
  with_git_startup_check([](const GitStartupCheck* accepted) {
    if (accepted == nullptr) return;
    CapabilityEvidence record{
        "Repository paths, references, HEAD, state, and remotes passed "
        "inspection.",
        accepted->version_text, CapabilitySupport::supported};
    with_records(store(), [&](auto& records) {
      records.insert_or_assign(key_of("git", accepted->executable, "git_repository_inspection"),
                               std::move(record));
    });
  });
}

void forget_github_ssh_capabilities() {
  EvidenceStore* evidence = existing_store();
  if (evidence == nullptr) return;
  with_records(*evidence, [](auto& records) {
    std::erase_if(records, [](const auto& held) { return is_github_ssh_row(held.first); });
  });
}

void reset_tool_detection() {
  forget_git_startup_check();
  reset_porcelain_v1_fallback();
  forget_cached_tool_versions();
  EvidenceStore* evidence = existing_store();
  if (evidence == nullptr) return;
  with_records(*evidence, [](auto& records) { records.clear(); });
}

std::vector<ToolCapabilityRecord> tool_capability_records() {
  std::vector<ToolCapabilityRecord> rows;
  EvidenceStore* evidence = existing_store();
  if (evidence == nullptr) return rows;
  with_records(*evidence, [&](const auto& records) {
    for (const auto& [key, record] : records) {
      rows.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key),
                      std::string(capability_support_name(record.status)), record.evidence,
                      record.version});
    }
  });
  return rows;
}

void run_inside_capability_store_lock(const std::function<void()>& work) {
  with_records(store(), [&](auto&) { work(); });
}

}  // namespace vellumark
