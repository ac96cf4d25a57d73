#pragma once

// The checks the workflow commands make before anything reaches gh: ids, the rerun mode, the
// references, the dispatch inputs and the size of the dispatch request.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "hosting/gh_runners.h"

namespace vellumark::hosting {

GhResult<void> check_workflow_id(std::uint64_t workflow_id);

// What a rerun mode sends: the path's last segment and the capability its evidence goes to.
struct WorkflowRerunMode {
  std::string_view path_segment;
  std::string_view capability;
};
// "all" or "failed", exactly.
GhResult<WorkflowRerunMode> workflow_rerun_mode(std::string_view mode);

// The "ref" of a dispatch: a branch or tag as GitHub takes it.
GhResult<void> check_dispatch_reference(std::string_view reference);

// The reference a workflow definition is read at: absent, or a full branch or tag reference.
GhResult<void> check_workflow_reference(const std::optional<std::string>& reference);

// At most 25 inputs of plain names and scalar values, each value's JSON text at most 65,535
// bytes.
GhResult<void> check_dispatch_inputs(const nlohmann::ordered_json& inputs);

// The dispatch request's compact JSON text, the inputs in the order given, at most 65,535
// bytes.
GhResult<std::string> dispatch_request_body(std::string_view reference,
                                            const nlohmann::ordered_json& inputs);

}  // namespace vellumark::hosting
