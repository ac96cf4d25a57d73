/*
 * Pairs each JSON member name with a pointer to the struct member that supplies its value, with
 * one record_description overload per record type, selected by the Tag argument. The names are
 * spelled out as strings, so renaming a C++ member does not change the JSON.
 */
#pragma once

// The JSON form of a pull request's changed files, described once for the writer and the
// interface's types.

#include "history/inspection/patch_records.h"
#include "hosting/pr_files/pull_request_files.h"
#include "records/record_fields.h"

namespace vellumark::hosting {

constexpr auto record_description(records::Tag<PullRequestFile>) {
  using F = PullRequestFile;
  return records::describe<F>(
      "PullRequestFile", records::field("path", &F::path), records::field("oldPath", &F::oldPath),
      records::field("status", &F::status), records::field("additions", &F::additions),
      records::field("deletions", &F::deletions), records::field("lines", &F::lines),
      records::field("patchAvailable", &F::patchAvailable),
      records::field("patchComplete", &F::patchComplete),
      records::field("unavailableReason", &F::unavailableReason));
}

// The files member nests the PullRequestFile record described above, so a change there also
// changes this record's JSON.
constexpr auto record_description(records::Tag<PullRequestFilesPage>) {
  using P = PullRequestFilesPage;
  return records::describe<P>(
      "PullRequestFilesPage", records::field("headSha", &P::headSha),
      records::field("baseSha", &P::baseSha), records::field("files", &P::files),
      records::field("totalCount", &P::totalCount), records::field("complete", &P::complete));
}

}  // namespace vellumark::hosting
