#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vellumark::hosting {

// One GitHub Actions run as GitHub's REST answer gives it; texts pass unchanged.
struct WorkflowRun {
  std::uint64_t id = 0;
  std::optional<std::uint64_t> runAttempt;
  std::uint64_t workflowId = 0;
  std::string event;
  std::string status;
  std::optional<std::string> conclusion;
  std::string branch;
  std::string createdAt;
  std::optional<std::string> startedAt;
  std::string updatedAt;
  std::string url;
};

// Reads one run record: required members fail with "GitHub workflow run was missing {key}.",
// optional ones of another type (a numeric conclusion) read as null.
std::expected<WorkflowRun, std::string> read_workflow_run(const nlohmann::json& record);

}  // namespace vellumark::hosting
