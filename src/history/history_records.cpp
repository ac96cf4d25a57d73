/*
 * Turns history values into JSON text by streaming keys and values through one JsonWriter. Both
 * encoders start with the shared repository opening, add their own key or keys, close the object
 * and finish the writer. A page nests its writers: the page hands its commits to the commit
 * writer, which hands its references to the reference writer. The order of the calls is the order
 * of the keys in the text.
 */
#include "history/history_records.h"

#include "repository/repository_records.h"

namespace vellumark {
void write_commit_reference(records::JsonWriter& writer, const CommitReference& reference) {
  writer.begin_object();
  writer.key("kind");
  writer.string(reference_kind_name(reference.kind));
  writer.key("name");
  writer.string(reference.name);
  writer.key("local");
  writer.boolean(reference.local);
  writer.key("remoteNames");
  writer.string_list(reference.remote_names);
  writer.key("upstream");
  writer.optional_string(reference.upstream);
  writer.key("ahead");
  writer.u64(reference.ahead);
  writer.key("behind");
  writer.u64(reference.behind);
  writer.end_object();
}

// Every key call is followed directly by the call for its value, so a new field has to be added as
// a pair.
void write_history_commit(records::JsonWriter& writer, const HistoryCommit& commit) {
  writer.begin_object();
  writer.key("id");
  writer.string(commit.id);
  writer.key("shortId");
  writer.string(commit.short_id);
  writer.key("subject");
  writer.string(commit.subject);
  writer.key("body");
  writer.string(commit.body);
  writer.key("authorName");
  writer.string(commit.author_name);
  writer.key("authorEmail");
  writer.string(commit.author_email);
  writer.key("authoredAt");
  // Signed, unlike the counts and lanes, because an author time before 1970 is negative.
  writer.i64(commit.authored_at);
  writer.key("parents");
  writer.string_list(commit.parents);
  writer.key("references");
  // Elements go out in vector order, so the sorting by kind and name done for the decorations is
  // kept.
  writer.array_of(commit.references, write_commit_reference);
  writer.key("lane");
  writer.u64(commit.lane);
  writer.key("parentLanes");
  writer.u64_list(commit.parent_lanes);
  writer.key("passingLanes");
  writer.u64_list(commit.passing_lanes);
  writer.key("laneCount");
  writer.u64(commit.lane_count);
  writer.key("additions");
  writer.u64(commit.additions);
  writer.key("deletions");
  writer.u64(commit.deletions);
  writer.end_object();
}

void write_history_root(records::JsonWriter& writer, const HistoryRoot& root) {
  writer.begin_object();
  writer.key("fullName");
  writer.string(root.full_name);
  writer.key("target");
  writer.string(root.target);
  writer.end_object();
}

std::expected<std::string, std::string> encode_commit_history_page(const CommitHistoryPage& page) {
  records::JsonWriter writer;
  // Opens the result object, which is why no begin_object stands here although end_object closes
  // it below.
  begin_repository_result(writer, page.contract_version, page.generation, page.repository);
  writer.key("commits");
  writer.array_of(page.commits, write_history_commit);
  writer.key("nextCursor");
  writer.optional_string(page.next_cursor);
  writer.end_object();
  // Finishing uses up the writer and gives either the text or an error string, which goes to the
  // caller unchanged.
  return std::move(writer).finish();
}

std::expected<std::string, std::string> encode_commit_search_result(
    const CommitSearchResult& result) {
  records::JsonWriter writer;
  begin_repository_result(writer, result.contract_version, result.generation, result.repository);
  writer.key("matches");
  writer.string_list(result.matches);
  writer.end_object();
  return std::move(writer).finish();
}

}  // namespace vellumark
