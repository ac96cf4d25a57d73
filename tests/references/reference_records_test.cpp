/*
 * Fixes the exact JSON text written for a reference query. Each test fills a ReferenceQueryResult
 * by hand, turns it into text through encoded and compares the whole string, so key order, nulls
 * and omitted keys are all part of what is checked. A change to the record's shape has to be
 * matched here.
 */
#include <gtest/gtest.h>

#include <string>

#include "references/reference_records.h"

namespace vellumark {
namespace {

// A failed conversion is reported with its error and then yields an empty string, so the caller's
// comparison fails as well instead of reading a value that is not there.
std::string encoded(const ReferenceQueryResult& result) {
  auto text = reference_query_result_to_json(result);
  EXPECT_TRUE(text) << text.error();
  return text.value_or("");
}

// Empty lists are written as [] and not left out, and contractVersion appears although the test
// never sets it. The quotes in the query come out escaped.
TEST(ReferenceQueryRecords, EmptyResultWritesEveryListEmpty) {
  ReferenceQueryResult result;
  result.query = "nothing \"here\"";
  EXPECT_EQ(encoded(result),
            R"({"contractVersion":1,"query":"nothing \"here\"","totalReferences":0,)"
            R"("matchedReferences":0,"localBranchNames":[],"references":[],"parsedTerms":[],)"
            R"("diagnostics":[]})");
}

TEST(ReferenceQueryRecords, EntriesTermsAndDiagnosticsInTheirKeyOrder) {
  // The kind and the local flag are left at their defaults, which the text below shows as "branch"
  // and true.
  ReferenceEntry branch;
  branch.full_name = "refs/heads/fönß";
  branch.display_name = "fönß";
  branch.target = "a1";
  branch.upstream = "origin/fönß";
  // The largest 32-bit unsigned value: passing through a signed 32-bit type would print -1.
  branch.ahead = 4294967295u;
  branch.behind = 2;
  // One day before 1970. Times are signed, and the minus sign has to survive.
  branch.head_authored_at = -86400;
  branch.head_author_name = "Ann";
  branch.head_author_email = "ann@x";

  ReferenceEntry tag;
  tag.full_name = "refs/tags/v1";
  tag.display_name = "v1";
  tag.kind = ReferenceKind::tag;
  // The annotated tag's own object goes into target and the commit behind it into peeled_target.
  // The two are written separately.
  tag.target = "t1";
  tag.peeled_target = "a1";
  tag.remote_names = {"origin", "fork"};
  tag.tag_created_at = 1700000000;
  // The email is left unset next to a name that is set, so each author field must become null by
  // itself.
  tag.tag_author_name = "Tagger";

  // The values are given by position: raw text, negated, focused, selector, location, pattern,
  // mode. Reordering the members of the struct would silently change what these rows mean.
  ReferenceFilterTerm plain{
      "MAIN", false, false, std::nullopt, std::nullopt, "main", ReferenceFilterMode::substring};
  // The one term with a location. The text shows a "location" key for this term alone, while an
  // unset selector is still written as null.
  ReferenceFilterTerm located{
      "-at:Origin", true, false, std::nullopt, "origin", "origin", ReferenceFilterMode::substring};
  // The raw token keeps its slashes, and the pattern is stored without them.
  ReferenceFilterTerm regex{
      "~tag:/^v/", false, true, "tag", std::nullopt, "^v", ReferenceFilterMode::regex};

  ReferenceQueryResult result;
  result.query = "q";
  // Three in total against two listed entries: the count is written as stored, not taken from the
  // length of the list.
  result.total_references = 3;
  result.matched_references = 2;
  result.local_branch_names = {"fönß"};
  result.references = {branch, tag};
  result.parsed_terms = {plain, located, regex};
  result.diagnostics = {
      {ReferenceFilterDiagnosticLevel::error, "//", "regular expressions cannot be empty"}};
  EXPECT_EQ(
      encoded(result),
      R"({"contractVersion":1,"query":"q","totalReferences":3,"matchedReferences":2,)"
      R"("localBranchNames":["fönß"],"references":[)"
      R"({"fullName":"refs/heads/fönß","displayName":"fönß","kind":"branch","target":"a1",)"
      R"("peeledTarget":null,"upstream":"origin/fönß","ahead":4294967295,"behind":2,"local":true,)"
      R"("remoteNames":[],"tagCreatedAt":null,"tagAuthorName":null,"tagAuthorEmail":null,)"
      R"("headAuthoredAt":-86400,"headAuthorName":"Ann","headAuthorEmail":"ann@x"},)"
      R"({"fullName":"refs/tags/v1","displayName":"v1","kind":"tag","target":"t1",)"
      R"("peeledTarget":"a1","upstream":null,"ahead":0,"behind":0,"local":true,)"
      R"("remoteNames":["origin","fork"],"tagCreatedAt":1700000000,"tagAuthorName":"Tagger",)"
      R"("tagAuthorEmail":null,"headAuthoredAt":null,"headAuthorName":null,)"
      R"("headAuthorEmail":null}],"parsedTerms":[)"
      R"({"raw":"MAIN","negated":false,"focused":false,"selector":null,"pattern":"main",)"
      R"("mode":"substring"},)"
      R"({"raw":"-at:Origin","negated":true,"focused":false,"selector":null,)"
      R"("location":"origin","pattern":"origin","mode":"substring"},)"
      R"({"raw":"~tag:/^v/","negated":false,"focused":true,"selector":"tag","pattern":"^v",)"
      R"("mode":"regex"}],"diagnostics":[)"
      R"({"level":"error","token":"//","message":"regular expressions cannot be empty"}]})");
}

}  // namespace
}  // namespace vellumark
