#pragma once

// The JSON form of one logged git operation, described once: the interface's log and the
// log file write it the same way.

#include "git_command/operation_log_file.h"
#include "records/record_fields.h"

namespace vellumark {

constexpr auto record_description(records::Tag<GitOperationLogEntry>) {
  using E = GitOperationLogEntry;
  return records::describe<E>(
      "GitOperationLogEntry", records::field("id", &E::id),
      records::field("repositoryPath", &E::repository_path), records::field("command", &E::command),
      records::field("succeeded", &E::succeeded), records::field("output", &E::output),
      records::field("finishedAt", &E::finished_at), records::field("automatic", &E::automatic),
      records::field("completed", &E::completed));
}

}  // namespace vellumark
