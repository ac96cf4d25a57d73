#pragma once

// A completed run as GitHub's REST answer gives it, every member the run reader looks at present.

#include "hosting/gh_runners.h"

namespace vellumark::hosting {

inline Json sample_run_record() {
  return Json::parse(R"({"id": 42, "run_attempt": 2, "workflow_id": 7, "event": "push",
    "status": "completed", "conclusion": "success", "head_branch": "main",
    "created_at": "2026-01-02T03:04:05Z", "run_started_at": "2026-01-02T03:04:06Z",
    "updated_at": "2026-01-02T03:05:00Z",
    "html_url": "https://github.com/octo/app/actions/runs/42"})");
}

}  // namespace vellumark::hosting
