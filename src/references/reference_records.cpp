/*
 * Writes a reference query result as JSON by hand, key by key, on a JsonWriter. The result's
 * writer opens the outer object and passes the entry, term and diagnostic writers to array_of,
 * which applies them to the lists. Each writer closes the object it opens, and each key comes
 * right before its value. Keys and their order match the field lists in reference_records.h, so a
 * change to one must be made in the other for the two to agree.
 */
#include "references/reference_records.h"

namespace vellumark {
namespace {

// Any mode but regex is written as "substring", so a further mode would need its own case here.
std::string_view filter_mode_name(ReferenceFilterMode mode) {
  return mode == ReferenceFilterMode::regex ? "regex" : "substring";
}

}  // namespace

void write_reference_entry(records::JsonWriter& writer, const ReferenceEntry& entry) {
  writer.begin_object();
  writer.key("fullName");
  writer.string(entry.full_name);
  writer.key("displayName");
  writer.string(entry.display_name);
  writer.key("kind");
  writer.string(reference_kind_name(entry.kind));
  writer.key("target");
  writer.string(entry.target);
  writer.key("peeledTarget");
  // The key is written whether or not the reference has a peeled target, so readers can count on
  // finding it.
  writer.optional_string(entry.peeled_target);
  writer.key("upstream");
  writer.optional_string(entry.upstream);
  writer.key("ahead");
  writer.u64(entry.ahead);
  writer.key("behind");
  writer.u64(entry.behind);
  writer.key("local");
  writer.boolean(entry.local);
  writer.key("remoteNames");
  writer.string_list(entry.remote_names);
  writer.key("tagCreatedAt");
  writer.optional_i64(entry.tag_created_at);
  writer.key("tagAuthorName");
  writer.optional_string(entry.tag_author_name);
  writer.key("tagAuthorEmail");
  writer.optional_string(entry.tag_author_email);
  writer.key("headAuthoredAt");
  writer.optional_i64(entry.head_authored_at);
  writer.key("headAuthorName");
  writer.optional_string(entry.head_author_name);
  writer.key("headAuthorEmail");
  writer.optional_string(entry.head_author_email);
  writer.end_object();
}

void write_reference_filter_term(records::JsonWriter& writer, const ReferenceFilterTerm& term) {
  writer.begin_object();
  writer.key("raw");
  writer.string(term.raw);
  writer.key("negated");
  writer.boolean(term.negated);
  writer.key("focused");
  writer.boolean(term.focused);
  writer.key("selector");
  writer.optional_string(term.selector);
  // Here the key itself is left out when the term has no location, whereas "selector" above is
  // written in either case.
  if (term.location) {
    writer.key("location");
    writer.string(*term.location);
  }
  writer.key("pattern");
  writer.string(term.pattern);
  writer.key("mode");
  writer.string(filter_mode_name(term.mode));
  writer.end_object();
}

void write_reference_filter_diagnostic(records::JsonWriter& writer,
                                       const ReferenceFilterDiagnostic& diagnostic) {
  writer.begin_object();
  writer.key("level");
  // A fixed text: the diagnostic's own level is not read, so a second level would still come out
  // as "error" here.
  writer.string("error");
  writer.key("token");
  writer.string(diagnostic.token);
  writer.key("message");
  writer.string(diagnostic.message);
  writer.end_object();
}

void write_reference_query_result(records::JsonWriter& writer, const ReferenceQueryResult& result) {
  writer.begin_object();
  writer.key("contractVersion");
  writer.u64(result.contract_version);
  writer.key("query");
  writer.string(result.query);
  writer.key("totalReferences");
  writer.u64(result.total_references);
  writer.key("matchedReferences");
  writer.u64(result.matched_references);
  writer.key("localBranchNames");
  writer.string_list(result.local_branch_names);
  writer.key("references");
  // The entries go out in the order they have in the result, so the order set by the listing is
  // the order in the JSON.
  writer.array_of(result.references, write_reference_entry);
  writer.key("parsedTerms");
  writer.array_of(result.parsed_terms, write_reference_filter_term);
  writer.key("diagnostics");
  writer.array_of(result.diagnostics, write_reference_filter_diagnostic);
  writer.end_object();
}

std::expected<std::string, std::string> reference_query_result_to_json(
    const ReferenceQueryResult& result) {
  records::JsonWriter writer;
  write_reference_query_result(writer, result);
  // Finishing consumes the writer, so it must be the last use. Its outcome, the text or an error,
  // goes to the caller unchanged.
  return std::move(writer).finish();
}

}  // namespace vellumark
