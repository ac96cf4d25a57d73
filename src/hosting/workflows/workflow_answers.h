#pragma once

// Readers of gh's answers to the workflow requests: the definition text, the HTTP status line
// of a run action, the dispatch answer, and the rerun wording of gh's workflow failures.

#include <optional>
#include <string>
#include <string_view>

#include "hosting/gh_runners.h"

namespace vellumark::hosting {

// The workflow file as gh printed it: UTF-8, not blank and at most 1,048,576 bytes.
GhResult<std::string> read_workflow_definition(std::string_view output);

// True when the first line of `gh api --include` output is an HTTP status line with `code`
// ("HTTP/2.0 201 Created", with or without a carriage return).
bool has_http_status(std::string_view output, std::string_view code);

// A failed rerun said in rerun words: gh's conflict, rejection and not-found texts name a
// cancellation, a dispatch and a workflow; anything else stays as it is.
std::string reworded_rerun_failure(std::string failure);

// What a successful dispatch answered: the started run's address when gh gave one of this
// repository, and whether the answer was one GitHub is known to give.
struct DispatchAnswer {
  std::optional<std::string> run_url;
  bool familiar = true;
};
DispatchAnswer read_dispatch_answer(std::string_view output, std::string_view run_url_prefix);

}  // namespace vellumark::hosting
