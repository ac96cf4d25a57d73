// The manual run's gh work over the stand-in gh: pages asked for exactly, answers read whole,
// one evidence record per attempt, and a dispatch never guessed at or retried.
#include "hosting/workflows/workflow_dispatch_work.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hosting/hosting_test_support.h"

namespace vellumark::testing {
namespace {

using hosting::GhResult;
using Argv = std::vector<std::string>;

// Pages count from 1 and hold 100 entries. The tests compare whole argument lists against this
// one, so even swapping the two query parameters would break them.
Argv page_call(const std::string& collection, int page) {
  return {"api", "repos/octo/hello/" + collection + "?per_page=100&page=" + std::to_string(page)};
}

// `count` references named prefix0, prefix1, …
std::string reference_page(const std::string& prefix, int count) {
  // Starting from an explicit array matters for a count of zero: a default nlohmann value would be
  // written as null instead of [].
  nlohmann::json page = nlohmann::json::array();
  for (int i = 0; i < count; ++i) page.push_back({{"name", prefix + std::to_string(i)}});
  return page.dump();
}

// The total is independent of the names listed, so a page can promise more than it holds: (0, 30,
// 31) lists env0 to env29 and claims 31.
std::string environment_page(int first, int count, int total) {
  nlohmann::json names = nlohmann::json::array();
  for (int i = first; i < first + count; ++i)
    names.push_back({{"name", "env" + std::to_string(i)}});
  return nlohmann::json{{"total_count", total}, {"environments", names}}.dump();
}

// Adds nothing to its base; a class of its own gives these tests their suite name.
class WorkflowDispatchWork : public WithStandInGh {};

// Tags come without a total, so the page length has to tell when the list ends. The flag
// referencesComplete separates a list that ended by itself from one cut off at the page limit, and
// neither outcome is an error.
TEST_F(WorkflowDispatchWork, TagListingsStopAtAShortPageOrAfterTenFullOnes) {
  const std::string supported = "supported: Repository tag names and pagination passed validation.";
  // Exactly 100 tags: the second page is asked for, comes back empty, and the listing is whole.
  gh_.respond_json(page_call("tags", 1), reference_page("v", 100));
  // A full first page cannot show whether more tags follow, so this empty answer is what proves
  // that the list ended at exactly 100.
  gh_.respond_json(page_call("tags", 2), "[]");
  auto hundred = hosting::query_workflow_dispatch_tags_work("octo/hello");
  ASSERT_TRUE(hundred.has_value()) << hundred.error();
  EXPECT_EQ(hundred->references.size(), 100U);
  EXPECT_TRUE(hundred->referencesComplete);
  EXPECT_EQ(gh_.argvs(), (std::vector<Argv>{page_call("tags", 1), page_call("tags", 2)}));
  EXPECT_EQ(gh_evidence("gh_workflow_tags"), supported);

  // A thousand or more: ten full pages, then the listing stops short of the rest.
  gh_.clear_responses();
  gh_.clear_calls();
  // A prefix match gives the same full page to whichever page is asked for. The names t0 to t99
  // thus come back ten times, and the expected 1,000 entries show that repeated names are not
  // merged.
  gh_.respond_to_prefix({"api"}, GhResponse().out(reference_page("t", 100)));
  auto thousand = hosting::query_workflow_dispatch_tags_work("octo/hello");
  ASSERT_TRUE(thousand.has_value()) << thousand.error();
  EXPECT_EQ(thousand->references.size(), 1'000U);
  // Reaching the limit still returns what was read, and this flag is the caller's sign that tags
  // may be left out.
  EXPECT_FALSE(thousand->referencesComplete);
  EXPECT_EQ(gh_.argvs().size(), 10U);
  EXPECT_EQ(gh_.argvs().back(), page_call("tags", 10));
}

TEST_F(WorkflowDispatchWork, ABadTagNameFailsTheWholeListing) {
  // The raw string leaves \n to the JSON parser, which turns it into a real line break inside the
  // name. The valid v1 before it is not returned: one bad name discards the list.
  gh_.respond_json(page_call("tags", 1), R"([{"name":"v1"},{"name":"line\nbreak"}])");
  EXPECT_EQ(hosting::query_workflow_dispatch_tags_work("octo/hello"),
            std::unexpected(std::string("GitHub returned an invalid workflow reference name.")));
  EXPECT_EQ(gh_evidence("gh_workflow_tags"),
            "unverified: Repository tags could not be verified; check access, network, or CLI "
            "support.");
}

// Environments come with a total, so the names read so far are measured against it. Unlike with
// tags, a short page does not end the listing while names are still owed.
TEST_F(WorkflowDispatchWork, EnvironmentsAreCompleteOnceTheTotalIsReached) {
  const std::string unsupported =
      "unsupported: Repository environments could not be verified; check access, network, or "
      "the response shape.";
  // The names field holds either the expected list or the expected error. For an error row
  // complete stays empty and is not compared, and evidence is just the beginning of the expected
  // record.
  struct Case {
    std::string name;
    std::vector<std::string> pages;  // answers of page 1, 2, …
    GhResult<std::vector<std::string>> names;
    std::optional<bool> complete;
    std::string evidence;
    std::size_t calls;
  };
  // Produces the names that environment_page gives when it starts at 0, so consecutive pages must
  // be joined in order to match.
  auto env_names = [](int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("env" + std::to_string(i));
    return names;
  };
  // With 30 of 31 names a second page is fetched; it is empty, so the missing name can no longer
  // arrive and the listing fails. With 100 + 50 = 150 the total is met on page two and no third
  // call follows. A total of 0 is met by the first page.
  const std::vector<Case> cases{
      {"none at all",
       {environment_page(0, 0, 0)},
       std::vector<std::string>{},
       true,
       "supported",
       1},
      {"thirty of thirty-one then an empty page",
       {environment_page(0, 30, 31), environment_page(0, 0, 31)},
       std::unexpected(std::string("GitHub environment pagination was incomplete.")),
       std::nullopt,
       unsupported,
       2},
      {"a hundred and fifty over two pages",
       {environment_page(0, 100, 150), environment_page(100, 50, 150)},
       env_names(150),
       true,
       "supported",
       2},
      {"no total",
       {R"({"environments":[]})"},
       std::unexpected(std::string("GitHub environment response was missing total_count.")),
       std::nullopt,
       unsupported,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gh_.clear_responses();
    gh_.clear_calls();
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
      // The index counts from 0 and pages from 1, so the first answer belongs to page 1.
      gh_.respond_json(page_call("environments", static_cast<int>(i) + 1), c.pages[i]);
    }
    auto environments = hosting::query_workflow_environments_work("octo/hello");
    if (c.names) {
      ASSERT_TRUE(environments.has_value()) << environments.error();
      EXPECT_EQ(environments->names, *c.names);
      EXPECT_EQ(environments->complete, c.complete);
    } else {
      EXPECT_EQ(environments.error(), c.names.error());
    }
    // Comparing the beginning is enough to tell the outcomes apart, because "unsupported" does not
    // start with "supported".
    EXPECT_TRUE(gh_evidence("gh_workflow_environments")->starts_with(c.evidence));
    EXPECT_EQ(gh_.argvs().size(), c.calls);
  }
}

TEST_F(WorkflowDispatchWork, AWorkflowDefinitionOfOneMebibytePassesAndOneByteMoreFails) {
  const Argv view{"workflow", "view", "7", "--yaml", "--repo", "octo/hello"};
  // The first line is 22 bytes with its line break, and the filler brings the text to exactly
  // 1,048,576. The filler is made of # characters, so it reads as a YAML comment.
  const std::string largest = "on: workflow_dispatch\n" + std::string(1'048'576 - 22, '#');
  // The same command gets two answers. This one serves a single call, so the second query receives
  // the text that is one byte longer.
  gh_.respond(view, GhResponse().out(largest).only(1));
  gh_.respond(view, GhResponse().out(largest + "#"));
  EXPECT_EQ(hosting::query_workflow_manual_dispatch_work("octo/hello", 7), largest);
  EXPECT_EQ(gh_evidence("gh_workflow_definition"),
            "supported: GitHub workflow definition was available.");
  // The oversized text is refused outright instead of being shortened, and the evidence read next
  // has moved from supported to unverified.
  EXPECT_EQ(hosting::query_workflow_manual_dispatch_work("octo/hello", 7),
            std::unexpected(std::string("GitHub workflow definition was empty or too large.")));
  EXPECT_EQ(gh_evidence("gh_workflow_definition"),
            "unverified: GitHub workflow definition could not be checked; verify sign-in, "
            "access, and CLI support.");
  EXPECT_EQ(gh_.argvs(), (std::vector<Argv>{view, view}));
}

// Without a reference the caller still has to pick a branch, so a third call fetches the
// candidates. With one given, that call is left out, as the next test shows.
TEST_F(WorkflowDispatchWork, ADefinitionWithoutAReferenceListsTheBranchesToRunOn) {
  const Argv repository{"api", "repos/octo/hello"};
  // No --ref is passed here, since no reference was given; gh then chooses which version of the
  // workflow to show.
  const Argv view{"workflow", "view", "7", "--yaml", "--repo", "octo/hello"};
  gh_.respond_json(repository, R"({"default_branch":"trunk","name":"hello"})");
  gh_.respond(view, GhResponse().out("on:\n  workflow_dispatch:\n"));
  gh_.respond_json(page_call("branches", 1), R"([{"name":"trunk"},{"name":"feature/x"}])");
  auto definition = hosting::query_workflow_dispatch_definition_work("octo/hello", 7, std::nullopt);
  ASSERT_TRUE(definition.has_value()) << definition.error();
  EXPECT_EQ(definition->defaultBranch, "trunk");
  EXPECT_EQ(definition->workflowYaml, "on:\n  workflow_dispatch:\n");
  // The branches keep the order of GitHub's answer and are tagged with their kind. Two names are
  // fewer than a full page, so the list counts as complete after one call.
  EXPECT_EQ(definition->references, (std::vector<hosting::WorkflowDispatchReference>{
                                        {"trunk", hosting::WorkflowReferenceKind::Branch},
                                        {"feature/x", hosting::WorkflowReferenceKind::Branch}}));
  EXPECT_TRUE(definition->referencesComplete);
  EXPECT_EQ(gh_.argvs(), (std::vector<Argv>{repository, view, page_call("branches", 1)}));
  EXPECT_EQ(gh_evidence("gh_workflow_definition"),
            "supported: GitHub workflow definition and repository default branch were "
            "available.");
}

TEST_F(WorkflowDispatchWork, ADefinitionFailsOnAnEmptyDefaultBranchOrAnOldGh) {
  const Argv repository{"api", "repos/octo/hello"};
  const Argv view_at_tag{"workflow", "view",       "7",     "--yaml",
                         "--repo",   "octo/hello", "--ref", "refs/tags/v1"};
  // No answer is prepared for the workflow view, because an empty default branch has to end the
  // query before that command runs.
  gh_.respond_json(repository, R"({"default_branch":""})");
  EXPECT_EQ(hosting::query_workflow_dispatch_definition_work("octo/hello", 7, "refs/tags/v1"),
            std::unexpected(std::string("GitHub repository default branch was empty.")));
  EXPECT_EQ(gh_evidence("gh_workflow_definition")->substr(0, 11), "unverified:");
  gh_.clear_responses();
  gh_.respond_json(repository, R"({"default_branch":"main"})");
  // An unknown flag means that the installed gh is too old, so the error asks for an update and
  // the evidence says unsupported, where the empty branch above gave unverified.
  gh_.respond(view_at_tag, GhResponse().err("unknown flag: --ref").exit(1));
  EXPECT_EQ(hosting::query_workflow_dispatch_definition_work("octo/hello", 7, "refs/tags/v1"),
            std::unexpected(std::string("This GitHub CLI installation does not support the "
                                        "workflow command used by Vellumark. Update gh and "
                                        "retry.")));
  EXPECT_EQ(gh_evidence("gh_workflow_definition")->substr(0, 12), "unsupported:");
  // With a reference the branches are never listed.
  EXPECT_EQ(gh_.argvs(), (std::vector<Argv>{repository, repository, view_at_tag}));
}

TEST_F(WorkflowDispatchWork, ADispatchIsJudgedByItsAnswerAndNeverRetried) {
  // With "--input -" gh reads the request body from standard input, which is why the body is
  // checked there and not among the arguments.
  const Argv post{"api",     "-X", "POST", "repos/octo/hello/actions/workflows/7/dispatches",
                  "--input", "-"};
  const std::string body = R"({"ref":"main","inputs":{}})";
  const std::string supported = "supported: GitHub accepted a workflow dispatch request.";
  const std::string unfamiliar =
      "unverified: GitHub accepted the request, but returned an unfamiliar response; the run URL "
      "is unavailable.";
  const std::string failed =
      "GitHub workflow dispatch could not be verified. Check CLI support, sign-in, and access.";
  // A reply has three outcomes: a run URL, an empty optional when the request was accepted but no
  // usable URL came back, and an error. Treating the empty optional as a failure could lead a user
  // to start the workflow twice.
  struct Case {
    std::string name;
    GhResponse response;
    GhResult<std::optional<std::string>> reply;
    std::string evidence;
  };
  // Once gh exits with success the dispatch counts as accepted, whatever it printed. A URL from
  // octo/other is dropped instead of being passed on as this repository's run, and the evidence
  // falls to unverified, though the reply is no error. Blank lines count as an empty answer and
  // stay supported.
  const std::vector<Case> cases{
      {"an empty answer", GhResponse(), std::optional<std::string>(), supported},
      {"blank lines", GhResponse().out("\r\n\n"), std::optional<std::string>(), supported},
      {"this repository's run",
       GhResponse().out(R"({"html_url":"https://github.com/octo/hello/actions/runs/8"})"),
       std::optional<std::string>("https://github.com/octo/hello/actions/runs/8"), supported},
      {"another repository's run",
       GhResponse().out(R"({"html_url":"https://github.com/octo/other/actions/runs/8"})"),
       std::optional<std::string>(), unfamiliar},
      {"not JSON", GhResponse().out("Accepted"), std::optional<std::string>(), unfamiliar},
      {"a rejected run", GhResponse().err("HTTP 422: Unexpected inputs provided").exit(1),
       std::unexpected(std::string("GitHub rejected this run. Check that the workflow supports "
                                   "manual runs, the branch exists, and all required inputs "
                                   "are valid.")),
       "unverified: " + failed},
      {"an old gh", GhResponse().err("unknown flag: --input").exit(1),
       std::unexpected(std::string("This GitHub CLI installation does not support the workflow "
                                   "command used by Vellumark. Update gh and retry.")),
       "unsupported: " + failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gh_.clear_responses();
    gh_.clear_calls();
    gh_.respond(post, c.response);
    EXPECT_EQ(hosting::dispatch_hosting_workflow_work("octo/hello", 7, body), c.reply);
    EXPECT_EQ(gh_evidence("gh_workflow_dispatch"), c.evidence);
    std::vector<GhCall> calls = gh_.calls();
    // This has to stop the test when it fails, because the next lines index the first call. A
    // count of one also shows that the failing rows were not sent again.
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].argv, post);
    // The body goes out exactly as the caller built it.
    EXPECT_EQ(calls[0].stdin_text, body);
  }
}

// A timeout leaves open whether GitHub started the run, so the text sends the user to Actions
// first and does not claim that the dispatch failed.
TEST_F(WorkflowDispatchWork, ATimedOutDispatchMayHaveBeenAccepted) {
  hosting::override_gh_deadlines(hosting::GhDuration(300));
  // The delay is far longer than the deadline set above, so the call ends by timeout and not by an
  // answer.
  gh_.respond_to_prefix({"api"}, GhResponse().delay(30'000));
  EXPECT_EQ(hosting::dispatch_hosting_workflow_work("octo/hello", 7, "{}"),
            std::unexpected(std::string("GitHub workflow request timed out. Check Actions before "
                                        "retrying; the action may have been accepted.")));
  // A single call proves that nothing was sent again; repeating a POST that had in fact arrived
  // would start a second run.
  EXPECT_EQ(gh_.argvs().size(), 1U);
  EXPECT_EQ(gh_evidence("gh_workflow_dispatch")->substr(0, 11), "unverified:");
}

}  // namespace
}  // namespace vellumark::testing
