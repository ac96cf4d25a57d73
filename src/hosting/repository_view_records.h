/*
 * Ties the members of the workflow and repository view structs to their JSON keys. The view's
 * description leads to its workflows and theirs to their runs, which is why the run and pull
 * request descriptions are included.
 */
#pragma once

// The JSON form of the repository view, described once for the writer and the interface's
// types.

#include "hosting/pull_request_summary_records.h"
#include "hosting/repository_view.h"
#include "hosting/workflow_run_records.h"
#include "records/record_fields.h"

namespace vellumark::hosting {

constexpr auto record_description(records::Tag<HostingWorkflow>) {
  using W = HostingWorkflow;
  // The link is "url" here, although it is read from GitHub's "html_url".
  return records::describe<W>("HostingWorkflow", records::field("id", &W::id),
                              records::field("name", &W::name), records::field("path", &W::path),
                              records::field("state", &W::state), records::field("url", &W::url),
                              records::field("runs", &W::runs));
}

constexpr auto record_description(records::Tag<HostingRepositoryView>) {
  using V = HostingRepositoryView;
  // A member added to the struct stays out of this description until it gets a field here.
  return records::describe<V>("HostingRepositoryView", records::field("provider", &V::provider),
                              records::field("repository", &V::repository),
                              records::field("workflows", &V::workflows),
                              records::field("pullRequests", &V::pullRequests));
}

}  // namespace vellumark::hosting
