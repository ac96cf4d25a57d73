#pragma once

// The JSON form of a job log, described once for the writer and the interface's types.

#include "hosting/job_log.h"
#include "records/record_fields.h"

namespace vellumark::hosting {

constexpr auto record_description(records::Tag<HostingJobLog>) {
  using L = HostingJobLog;
  return records::describe<L>("HostingJobLog", records::field("text", &L::text),
                              records::field("truncated", &L::truncated));
}

}  // namespace vellumark::hosting
