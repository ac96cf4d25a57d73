/*
 * Checks how a parsed query picks references, using one fixed list of branches, remote branches
 * and tags. The helpers listed and focused parse a query, get location facts for each entry from
 * an index and return the labels of those kept; the first asks reference_matches_filter and the
 * second reference_filter_matches. Two tables run queries through these helpers. The remaining
 * tests look at the location checks and the index directly. Results keep the order of the fixed
 * list, so expected labels must be written in that order too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference_filter/reference_filter.h"
#include "support/case_names.h"

namespace vellumark {
namespace {

ReferenceEntry branch(std::string name, std::string target,
                      std::optional<std::string> upstream = std::nullopt) {
  ReferenceEntry entry;
  // The full name has to be built before name is moved from on the next line.
  entry.full_name = "refs/heads/" + name;
  entry.display_name = std::move(name);
  entry.kind = ReferenceKind::branch;
  entry.target = std::move(target);
  entry.upstream = std::move(upstream);
  return entry;
}

// The name includes the remote, as in origin/main, and the full name puts refs/remotes/ before it.
ReferenceEntry remote(std::string name, std::string target) {
  ReferenceEntry entry;
  entry.full_name = "refs/remotes/" + name;
  entry.display_name = std::move(name);
  entry.kind = ReferenceKind::remote;
  entry.target = std::move(target);
  // Set by hand for remote branches; the other two builders keep the entry's default.
  entry.local = false;
  return entry;
}

ReferenceEntry tag(std::string name, std::string target) {
  ReferenceEntry entry;
  entry.full_name = "refs/tags/" + name;
  entry.display_name = std::move(name);
  entry.kind = ReferenceKind::tag;
  entry.target = std::move(target);
  return entry;
}

// Tracked and untracked remote branches, one branch tracking another local one, one whose
// tracking branch is gone, a remote spelt with capitals and a tag that shares a branch's name.
const std::vector<ReferenceEntry>& sample_references() {
  // Built once, on the first call, and shared by the tests as a const list. Adding or moving an
  // entry changes the expected rows, including those that keep every reference.
  static const std::vector<ReferenceEntry> references = {
      branch("main", "a1", "origin/main"),
      branch("feature", "f1", "origin/feature"),
      branch("topic", "t1"),
      branch("gone", "g1", "origin/gone"),
      branch("stacked", "s1", "main"),
      remote("origin/main", "a1"),
      remote("origin/feature", "f1"),
      remote("upstream/feature", "f1"),
      remote("upstream/lonely", "l1"),
      remote("Fork/feature/x", "x1"),
      tag("v1.0", "a1"),
      tag("v0.9", "t1"),
      tag("main", "a1"),
  };
  return references;
}

std::string label(const ReferenceEntry& entry) {
  // Indexed by the enum's value, so ReferenceKind must run branch, remote, tag from 0. The prefix
  // keeps the branch main and the tag main apart as b:main and t:main.
  static constexpr const char* kKinds[] = {"b:", "r:", "t:"};
  return kKinds[static_cast<int>(entry.kind)] + entry.display_name;
}

std::vector<std::string> all_labels() {
  std::vector<std::string> labels;
  for (const ReferenceEntry& entry : sample_references()) labels.push_back(label(entry));
  return labels;
}

// What the listing keeps: the facts come from the index only when a term has a location.
std::vector<std::string> listed(std::string_view query) {
  ParsedReferenceFilter filter = parse_reference_filter(query);
  std::optional<ReferenceFilterIndex> index;
  // Without a location term the index stays empty and a null pointer goes to
  // reference_location_facts, which answers with empty facts. These queries therefore also show
  // that the other terms don't depend on the facts.
  if (filter.has_location_term()) index = index_references_for_filter(sample_references());
  std::vector<std::string> kept;
  for (const ReferenceEntry& entry : sample_references()) {
    if (reference_matches_filter(filter, entry.kind, entry.display_name,
                                 reference_location_facts(index ? &*index : nullptr, entry))) {
      kept.push_back(label(entry));
    }
  }
  return kept;
}

std::vector<std::string> focused(std::string_view query) {
  ParsedReferenceFilter filter = parse_reference_filter(query);
  // Built for every query, unlike in listed.
  ReferenceFilterIndex index = index_references_for_filter(sample_references());
  std::vector<std::string> kept;
  for (const ReferenceEntry& entry : sample_references()) {
    if (reference_filter_matches(filter, entry.kind, entry.display_name,
                                 reference_location_facts(&index, entry))) {
      kept.push_back(label(entry));
    }
  }
  return kept;
}

struct ListingCase {
  std::string query;
  std::vector<std::string> kept;  // empty with `all` set: every reference
  // Needed because an empty kept list already means that nothing matches, as for foo:bar.
  bool all = false;
};

// Runs on names and kinds show that a bare term is tried on the whole displayed name, so /^main/
// misses origin/main. A branch term also tries a remote branch's name without its remote:
// branch:/^feature$/ keeps origin/feature but not Fork/feature/x, whose remaining name is
// feature/x.
class ReferenceFilterListing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ReferenceFilterListing, KeepsTheMatchingReferences) {
  const ListingCase& row = GetParam();
  EXPECT_EQ(listed(row.query), row.all ? all_labels() : row.kept) << row.query;
}

// Plain text ignores case while a pattern respects it, so MAIN finds main and /MAIN/ finds
// nothing. Terms of one sort widen the result, as in v1 v0 or at:origin at:fork, but text and
// location must both hold: feature at:upstream leaves out upstream/lonely. Exclusions each remove.
// A focused term, marked ~, doesn't narrow the list. Excluding a location is not the reverse of
// asking for it: at:upstream keeps feature, yet -at:upstream keeps it too, since it is also at
// origin, and drops just upstream/lonely.
INSTANTIATE_TEST_SUITE_P(
    Queries, ReferenceFilterListing,
    ::testing::Values(
        ListingCase{"", {}, true}, ListingCase{"  ", {}, true}, ListingCase{"msg:fix", {}, true},
        ListingCase{"-~main", {}, true}, ListingCase{"~branch:main", {}, true},
        ListingCase{"/[/", {}}, ListingCase{"foo:bar", {}}, ListingCase{"/MAIN/", {}},
        ListingCase{"MAIN", {"b:main", "r:origin/main", "t:main"}},
        ListingCase{"/main/", {"b:main", "r:origin/main", "t:main"}},
        ListingCase{"/^main/", {"b:main", "t:main"}},
        ListingCase{"~branch:main topic", {"b:topic"}},
        ListingCase{"branch:feature",
                    {"b:feature", "r:origin/feature", "r:upstream/feature", "r:Fork/feature/x"}},
        ListingCase{"branch:/^feature$/", {"b:feature", "r:origin/feature", "r:upstream/feature"}},
        ListingCase{"remote:feature",
                    {"r:origin/feature", "r:upstream/feature", "r:Fork/feature/x"}},
        ListingCase{"tag:*", {"t:v1.0", "t:v0.9", "t:main"}}, ListingCase{"tag:**", {}},
        ListingCase{"v1 v0", {"t:v1.0", "t:v0.9"}},
        ListingCase{"-tag:* -remote:*", {"b:main", "b:feature", "b:topic", "b:gone", "b:stacked"}},
        ListingCase{"feature -upstream", {"b:feature", "r:origin/feature", "r:Fork/feature/x"}},
        ListingCase{"at:origin",
                    {"b:main", "b:feature", "b:gone", "r:origin/main", "r:origin/feature",
                     "r:upstream/feature"}},
        ListingCase{"at:UPSTREAM",
                    {"b:feature", "r:origin/feature", "r:upstream/feature", "r:upstream/lonely"}},
        ListingCase{"at:fork", {"r:Fork/feature/x"}},
        ListingCase{"at:origin at:fork",
                    {"b:main", "b:feature", "b:gone", "r:origin/main", "r:origin/feature",
                     "r:upstream/feature", "r:Fork/feature/x"}},
        ListingCase{"at:local", {"b:topic"}},
        ListingCase{"at:remotes",
                    {"b:main", "b:feature", "b:gone", "r:origin/main", "r:origin/feature",
                     "r:upstream/feature", "r:upstream/lonely", "r:Fork/feature/x"}},
        ListingCase{"-at:remote",
                    {"b:main", "b:feature", "b:topic", "b:gone", "b:stacked", "r:origin/main",
                     "r:origin/feature", "r:upstream/feature", "t:v1.0", "t:v0.9", "t:main"}},
        ListingCase{"-at:upstream",
                    {"b:main", "b:feature", "b:topic", "b:gone", "b:stacked", "r:origin/main",
                     "r:origin/feature", "r:upstream/feature", "r:Fork/feature/x", "t:v1.0",
                     "t:v0.9", "t:main"}},
        ListingCase{"-at:local",
                    {"b:main", "b:feature", "b:gone", "b:stacked", "r:origin/main",
                     "r:origin/feature", "r:upstream/feature", "r:upstream/lonely",
                     "r:Fork/feature/x", "t:v1.0", "t:v0.9", "t:main"}},
        ListingCase{"feature at:upstream", {"b:feature", "r:origin/feature", "r:upstream/feature"}},
        ListingCase{"~at:upstream", {}, true}),
    testing::NumberedBy<&ListingCase::query>{});

// An empty selected means that nothing is selected; no flag for the full list is needed here.
struct FocusCase {
  std::string query;
  std::vector<std::string> selected;
};

class ReferenceFilterFocus : public ::testing::TestWithParam<FocusCase> {};

TEST_P(ReferenceFilterFocus, SelectsWhatAFocusedTermNames) {
  EXPECT_EQ(focused(GetParam().query), GetParam().selected) << GetParam().query;
}

// Here the unfocused terms select nothing: main gives an empty result, while ~branch:main selects
// the branch and origin/main but not the tag main. Several focused terms add up, so ~tag:v ~topic
// gives two tags and a branch.
INSTANTIATE_TEST_SUITE_P(Queries, ReferenceFilterFocus,
                         ::testing::Values(FocusCase{"main", {}}, FocusCase{"", {}},
                                           FocusCase{"~branch:main", {"b:main", "r:origin/main"}},
                                           FocusCase{"~tag:v ~topic",
                                                     {"b:topic", "t:v1.0", "t:v0.9"}},
                                           FocusCase{"~at:upstream",
                                                     {"b:feature", "r:origin/feature",
                                                      "r:upstream/feature", "r:upstream/lonely"}},
                                           FocusCase{"~at:local topic", {"b:topic"}}),
                         testing::NumberedBy<&FocusCase::query>{});

TEST(ReferenceFilterLocation, OnlyUnfocusedLocationTermsDecide) {
  // Filled in by hand to describe a branch found just at origin, so the checks run without an
  // index.
  ReferenceLocationFacts remote_only;
  remote_only.remote_names = {"origin"};
  remote_only.remote_backed = true;
  remote_only.remote_only = true;
  // Left at its defaults, like the facts of a tag.
  ReferenceLocationFacts none;
  struct Row {
    std::string query;
    bool remote_only_passes;
    bool empty_facts_pass;
  };
  // Text terms and focused locations pass whatever the facts are. With at:remote -at:origin the
  // exclusion wins over the match for the first facts, while the empty facts already fail
  // at:remote.
  for (const Row& row :
       {Row{"", true, true}, Row{"main", true, true}, Row{"~at:elsewhere", true, true},
        Row{"at:origin", true, false}, Row{"at:elsewhere", false, false},
        Row{"-at:origin", false, true}, Row{"at:remote -at:origin", false, false}}) {
    ParsedReferenceFilter filter = parse_reference_filter(row.query);
    EXPECT_EQ(reference_location_allowed(filter, remote_only), row.remote_only_passes) << row.query;
    EXPECT_EQ(reference_matches_location_terms(filter, none), row.empty_facts_pass) << row.query;
  }
}

TEST(ReferenceFilterIndex, FactsOfEachKindOfReference) {
  ReferenceFilterIndex index = index_references_for_filter(sample_references());
  // One entry for each reference: the keys are full names, so the branch main and the tag main
  // don't collide.
  ASSERT_EQ(index.size(), sample_references().size());
  // Returns a copy of the facts, and at() throws for an unknown name instead of adding an empty
  // entry.
  auto facts = [&](const std::string& full_name) { return index.at(full_name); };
  using Names = std::unordered_set<std::string>;

  // The comparison is between sets, so the order of the remotes doesn't matter. The branch tracks
  // origin, yet upstream counts as well.
  EXPECT_EQ(facts("refs/heads/feature").remote_names, (Names{"origin", "upstream"}));
  EXPECT_TRUE(facts("refs/heads/feature").remote_backed);
  EXPECT_FALSE(facts("refs/heads/feature").local_without_upstream);
  EXPECT_TRUE(facts("refs/heads/topic").local_without_upstream);
  EXPECT_TRUE(facts("refs/heads/topic").remote_names.empty());
  // The tracking branch is gone, but the configured upstream still names its remote.
  EXPECT_EQ(facts("refs/heads/gone").remote_names, (Names{"origin"}));
  EXPECT_TRUE(facts("refs/heads/gone").remote_backed);
  // stacked tracks the local main and doesn't take over main's own remote, origin. Having an
  // upstream, it isn't kept by at:local either.
  EXPECT_TRUE(facts("refs/heads/stacked").remote_names.empty());
  EXPECT_FALSE(facts("refs/heads/stacked").remote_backed);

  // Not remote-only, although feature tracks origin/feature and not this one.
  EXPECT_FALSE(facts("refs/remotes/upstream/feature").remote_only);
  EXPECT_EQ(facts("refs/remotes/upstream/feature").remote_names, (Names{"origin", "upstream"}));
  EXPECT_TRUE(facts("refs/remotes/upstream/lonely").remote_only);
  // Remote names are stored in lower case, so Fork becomes fork.
  EXPECT_EQ(facts("refs/remotes/Fork/feature/x").remote_names, (Names{"fork"}));
  EXPECT_TRUE(facts("refs/remotes/Fork/feature/x").remote_only);

  // The tag shares its target a1 with main and origin/main but gets no location from them.
  ReferenceLocationFacts tag_facts = facts("refs/tags/v1.0");
  EXPECT_TRUE(tag_facts.remote_names.empty());
  EXPECT_FALSE(tag_facts.remote_backed || tag_facts.remote_only ||
               tag_facts.local_without_upstream);
}

// Besides the short origin/main form, an upstream may begin with refs/remotes/ or remotes/. One
// under refs/heads/ is local and names no remote, and neither does a name that can't be resolved,
// such as nowhere.
TEST(ReferenceFilterIndex, UpstreamsWrittenAsFullNamesResolveToo) {
  std::vector<ReferenceEntry> references = {
      branch("a", "1", "refs/remotes/origin/a"), branch("b", "2", "remotes/Origin/b"),
      branch("c", "3", "refs/heads/a"), branch("d", "4", "nowhere"), remote("origin/a", "1")};
  ReferenceFilterIndex index = index_references_for_filter(references);
  using Names = std::unordered_set<std::string>;
  EXPECT_EQ(index.at("refs/heads/a").remote_names, (Names{"origin"}));
  // The full-name upstream of a links it to this remote branch, which is therefore not
  // remote-only.
  EXPECT_FALSE(index.at("refs/remotes/origin/a").remote_only);
  // No remote branch b is in the list, so origin comes from the configured text alone, in lower
  // case.
  EXPECT_EQ(index.at("refs/heads/b").remote_names, (Names{"origin"}));
  // c tracks a, which has origin, but the remote isn't passed along.
  EXPECT_TRUE(index.at("refs/heads/c").remote_names.empty());
  EXPECT_TRUE(index.at("refs/heads/d").remote_names.empty());
  EXPECT_FALSE(index.at("refs/heads/d").remote_backed);
}

TEST(ReferenceFilterIndex, NoIndexMeansEmptyFacts) {
  // Entry 0 is main, which has the remote origin when an index is given, so empty facts here come
  // from the null index and not from the entry.
  const ReferenceLocationFacts& facts = reference_location_facts(nullptr, sample_references()[0]);
  EXPECT_TRUE(facts.remote_names.empty());
  EXPECT_FALSE(facts.remote_backed);
}

}  // namespace
}  // namespace vellumark
