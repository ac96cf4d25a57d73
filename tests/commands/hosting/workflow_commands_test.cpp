// The workflow commands check every argument before gh runs: a refused call leaves the
// stand-in's call log empty and records nothing. What passes reaches gh with exact arguments
// and input.
#include "commands/hosting/workflow_commands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/handler_call_support.h"
#include "hosting/hosting_test_support.h"

namespace vellumark::testing {
namespace {

// Ordered, so that arguments reach the command in the order the test writes them.
using OrderedJson = nlohmann::ordered_json;

// Calls a workflow command by name with its arguments as JSON text. dump() writes the keys of an
// ordered object as they were inserted, and the dispatch test depends on that when it compares the
// request body byte for byte.
class WorkflowCommands : public WithStandInGh {
 protected:
  CommandOutcome call(std::string_view name, const OrderedJson& arguments) {
    return call_handler(handlers_, name, arguments.dump());
  }
  std::vector<CommandHandler> handlers_ = workflow_commands();
};

struct RefusedCase {
  std::string name;
  std::string command;
  OrderedJson arguments;
  // The whole reply, or its beginning when it ends in "…".
  std::string reply;
};

// Gives the inputs different names, since a repeated name would overwrite its entry and the count
// would fall short. A count of 26 yields in0 to in25, each with the value "v".
OrderedJson inputs_of(std::size_t count) {
  OrderedJson inputs = OrderedJson::object();
  for (std::size_t i = 0; i < count; ++i) inputs["in" + std::to_string(i)] = "v";
  return inputs;
}

TEST_F(WorkflowCommands, RefusedCallsNeverReachGh) {
  const std::string mapping = "Unsupported GitHub repository mapping.";
  const std::string run_id = "Unsupported workflow run ID.";
  const std::string workflow_id = "Unsupported workflow ID.";
  // Dispatch and definition refuse a bad reference with different texts, so a case has to name the
  // right one.
  const std::string reference = "Choose a valid branch or tag.";
  const std::string definition_reference = "Choose a valid branch or tag for workflow inputs.";
  const std::string inputs = "Workflow inputs are invalid or exceed GitHub's limits.";
  // The builders take OrderedJson for every argument so that a case can pass a value of the wrong
  // type, such as 1.5 for the run id or a list for the inputs.
  auto rerun = [](OrderedJson repository, OrderedJson run, OrderedJson mode) {
    return OrderedJson{{"repository", repository}, {"runId", run}, {"mode", mode}};
  };
  auto dispatch = [](OrderedJson repository, OrderedJson workflow, OrderedJson ref,
                     OrderedJson values) {
    return OrderedJson{{"repository", repository},
                       {"workflowId", workflow},
                       {"reference", ref},
                       {"inputs", values}};
  };
  auto definition = [](OrderedJson repository, OrderedJson workflow, OrderedJson ref) {
    return OrderedJson{{"repository", repository}, {"workflowId", workflow}, {"reference", ref}};
  };
  const OrderedJson none = OrderedJson::object();
  // Cases with more than one fault fix the order of the checks: run 0 with mode "Failed" must give
  // the run id reply, so the mode comes later. Dispatch takes a bare branch name such as "main",
  // but a definition needs a name after refs/heads/ or refs/tags/. The limit of 266 bytes includes
  // that prefix: "refs/heads/" has 11 bytes, and with 256 more it comes to 267. A value is
  // measured with its two quotes, so 65,534 characters make 65,536 bytes and fail as a value.
  const std::vector<RefusedCase> cases{
      // The repository is checked before the ids.
      {"dot-dot", "rerun_hosting_workflow_run", rerun("..", 0, "all"), mapping},
      {"three parts",
       "cancel_hosting_workflow_run",
       {{"repository", "a/b/c"}, {"runId", 0}},
       mapping},
      {"a blank", "query_workflow_environments", {{"repository", "octo/hel lo"}}, mapping},
      {"an empty part", "query_workflow_dispatch_tags", {{"repository", "/hello"}}, mapping},
      {"dispatch to a dot part", "dispatch_hosting_workflow", dispatch("octo/.", 0, "-x", none),
       mapping},
      {"rerun of run 0", "rerun_hosting_workflow_run", rerun("octo/hello", 0, "Failed"), run_id},
      {"cancel of run 0",
       "cancel_hosting_workflow_run",
       {{"repository", "octo/hello"}, {"runId", 0}},
       run_id},
      {"mode Failed", "rerun_hosting_workflow_run", rerun("octo/hello", 5, "Failed"),
       "Unsupported workflow rerun mode."},
      {"mode ALL", "rerun_hosting_workflow_run", rerun("octo/hello", 5, "ALL"),
       "Unsupported workflow rerun mode."},
      // The workflow id is checked before the reference and the inputs.
      {"dispatch of workflow 0", "dispatch_hosting_workflow",
       dispatch("octo/hello", 0, "-x", inputs_of(26)), workflow_id},
      {"definition of workflow 0", "query_workflow_dispatch_definition",
       definition("octo/hello", 0, "main"), workflow_id},
      {"manual dispatch of workflow 0",
       "query_workflow_manual_dispatch",
       {{"repository", "octo/hello"}, {"workflowId", 0}},
       workflow_id},
      {"a 267-byte reference", "dispatch_hosting_workflow",
       dispatch("octo/hello", 7, std::string(267, 'r'), none), reference},
      {"an empty reference", "dispatch_hosting_workflow", dispatch("octo/hello", 7, "", none),
       reference},
      {"-x", "dispatch_hosting_workflow", dispatch("octo/hello", 7, "-x", none), reference},
      {"a tab", "dispatch_hosting_workflow", dispatch("octo/hello", 7, "a\tb", none), reference},
      {"26 inputs", "dispatch_hosting_workflow", dispatch("octo/hello", 7, "main", inputs_of(26)),
       inputs},
      {"a null value", "dispatch_hosting_workflow",
       dispatch("octo/hello", 7, "main", {{"a", nullptr}}), inputs},
      {"a list value", "dispatch_hosting_workflow",
       dispatch("octo/hello", 7, "main", {{"a", OrderedJson::array()}}), inputs},
      {"a name with a dot", "dispatch_hosting_workflow",
       dispatch("octo/hello", 7, "main", {{"a.b", "v"}}), inputs},
      // 65,533 characters are a 65,535-byte value, but the whole request is then too long.
      {"a 65,533-character value", "dispatch_hosting_workflow",
       dispatch("octo/hello", 7, "main", {{"a", std::string(65'533, 'x')}}),
       "Workflow inputs exceed GitHub's size limit."},
      {"a 65,534-character value", "dispatch_hosting_workflow",
       dispatch("octo/hello", 7, "main", {{"a", std::string(65'534, 'x')}}), inputs},
      {"a bare branch name", "query_workflow_dispatch_definition",
       definition("octo/hello", 7, "main"), definition_reference},
      {"refs/heads/ alone", "query_workflow_dispatch_definition",
       definition("octo/hello", 7, "refs/heads/"), definition_reference},
      {"a name after the prefix beginning with -", "query_workflow_dispatch_definition",
       definition("octo/hello", 7, "refs/tags/-v1"), definition_reference},
      {"a remote branch", "query_workflow_dispatch_definition",
       definition("octo/hello", 7, "refs/remotes/origin/main"), definition_reference},
      {"a 267-byte full reference", "query_workflow_dispatch_definition",
       definition("octo/hello", 7, "refs/heads/" + std::string(256, 'b')), definition_reference},
      // The shell refuses mistyped values before the command runs.
      {"a negative run id",
       "cancel_hosting_workflow_run",
       {{"repository", "octo/hello"}, {"runId", -1}},
       "invalid args `runId` for command `cancel_hosting_workflow_run`: …"},
      {"a fractional run id", "rerun_hosting_workflow_run", rerun("octo/hello", 1.5, "all"),
       "invalid args `runId` for command `rerun_hosting_workflow_run`: …"},
      {"a negative workflow id",
       "query_workflow_manual_dispatch",
       {{"repository", "octo/hello"}, {"workflowId", -7}},
       "invalid args `workflowId` for command `query_workflow_manual_dispatch`: …"},
      {"inputs as a list", "dispatch_hosting_workflow",
       dispatch("octo/hello", 7, "main", OrderedJson::array()),
       "invalid args `inputs` for command `dispatch_hosting_workflow`: …"},
      {"no mode",
       "rerun_hosting_workflow_run",
       {{"repository", "octo/hello"}, {"runId", 5}},
       "invalid args `mode` for command `rerun_hosting_workflow_run`: command "
       "rerun_hosting_workflow_run missing required key mode"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    CommandOutcome outcome = call(c.command, c.arguments);
    // Stops the test when a call is accepted, because the comparisons below read error(), which is
    // there only on failure.
    ASSERT_FALSE(outcome.has_value()) << *outcome;
    // The mark "…" takes three bytes in UTF-8, so cutting three bytes leaves the wanted beginning:
    // "ab…" has five bytes and becomes "ab". Where the mark is used, the rest of the message,
    // which tells of the type mismatch, is left unchecked.
    if (c.reply.ends_with("…")) {
      EXPECT_TRUE(outcome.error().starts_with(c.reply.substr(0, c.reply.size() - 3)))
          << outcome.error();
    } else {
      EXPECT_EQ(outcome.error(), c.reply);
    }
  }
  // Checked once after the loop, so a single gh call or evidence row from any case fails the test.
  EXPECT_TRUE(gh_.calls(true).empty());
  EXPECT_EQ(evidence_count(), 0U);
}

TEST_F(WorkflowCommands, ADispatchSendsItsCheckedRequestOnStandardInput) {
  // "--input -" makes gh read the request body from standard input, so the reference and the
  // inputs don't appear among the arguments.
  const std::vector<std::string> post{
      "api", "-X", "POST", "repos/octo/hello/actions/workflows/7/dispatches", "--input", "-"};
  gh_.respond(post,
              GhResponse().out(R"({"html_url":"https://github.com/octo/hello/actions/runs/99"})"));
  // The longest reference that passes; the refused cases send one byte more.
  const std::string longest_reference(266, 'r');
  // Parsed as ordered JSON to keep environment, dry_run, count. Plain nlohmann::json would sort
  // them to count, dry_run, environment, and the body below would not match. The three values also
  // show that strings, booleans and numbers pass and keep their types.
  OrderedJson inputs =
      OrderedJson::parse(R"({"environment": "staging", "dry_run": true, "count": 3})");
  CommandOutcome reply = call("dispatch_hosting_workflow", {{"repository", "octo/hello"},
                                                            {"workflowId", 7},
                                                            {"reference", longest_reference},
                                                            {"inputs", inputs}});
  ASSERT_TRUE(reply.has_value()) << reply.error();
  // The reply is itself JSON: the html_url from gh's answer as a string, with the quotes as part
  // of the text.
  EXPECT_EQ(*reply, R"("https://github.com/octo/hello/actions/runs/99")");
  std::vector<GhCall> calls = gh_.calls();
  // Must hold before calls[0] is read, and it also rules out a second dispatch.
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].argv, post);
  // Compact, with the inputs in the order they came.
  EXPECT_EQ(calls[0].stdin_text, R"({"ref":")" + longest_reference +
                                     R"(","inputs":{"environment":"staging","dry_run":true,)"
                                     R"("count":3}})");
  EXPECT_EQ(gh_evidence("gh_workflow_dispatch"),
            "supported: GitHub accepted a workflow dispatch request.");
}

TEST_F(WorkflowCommands, RunActionsGoToTheirPathsAndReplyNull) {
  const std::vector<std::string> rerun_failed{"api", "--include", "-X", "POST",
                                              "repos/octo/hello/actions/runs/5/rerun-failed-jobs"};
  const std::vector<std::string> cancel{"api", "--include", "-X", "POST",
                                        "repos/octo/hello/actions/runs/5/cancel"};
  // With --include gh prints the status line and headers ahead of the body. The two answers differ
  // on purpose: one has CRLF line ends and no body, the other plain line feeds and an empty
  // object, and both must count as success.
  gh_.respond(rerun_failed, GhResponse().out("HTTP/2.0 201 Created\r\n\r\n"));
  gh_.respond(cancel, GhResponse().out("HTTP/2.0 202 Accepted\n\n{}"));
  auto args = OrderedJson{{"repository", "octo/hello"}, {"runId", 5}};
  // A copy, so that the cancel call below goes out without a mode.
  OrderedJson rerun_args = args;
  rerun_args["mode"] = "failed";
  // Comparing the outcome with a string holds only when the call succeeded, so no separate check
  // for an error is needed.
  EXPECT_EQ(call("rerun_hosting_workflow_run", rerun_args), "null");
  EXPECT_EQ(call("cancel_hosting_workflow_run", args), "null");
  EXPECT_EQ(gh_.argvs(), (std::vector<std::vector<std::string>>{rerun_failed, cancel}));
  // No input at all, unlike the dispatch, whose body goes through standard input.
  EXPECT_EQ(gh_.calls()[0].stdin_text, std::nullopt);
  EXPECT_EQ(gh_evidence("gh_workflow_rerun_failed"),
            "supported: GitHub accepted a workflow run rerun.");
  // Rerunning the failed jobs is recorded under a name of its own and must not count as evidence
  // for the full rerun.
  EXPECT_EQ(gh_evidence("gh_workflow_rerun"), std::nullopt);
  EXPECT_EQ(gh_evidence("gh_workflow_cancel"),
            "supported: GitHub accepted a workflow run cancellation.");
}

TEST_F(WorkflowCommands, TheReadsReplyTheirRecords) {
  // Two tags are fewer than the 100 asked for, so the first page is also the last and the reply
  // marks the list as complete.
  gh_.respond_json({"api", "repos/octo/hello/tags?per_page=100&page=1"},
                   R"([{"name":"v1.0"},{"name":"v0.9"}])");
  gh_.respond_json({"api", "repos/octo/hello/environments?per_page=100&page=1"},
                   R"({"total_count":1,"environments":[{"name":"production"}]})");
  // The same workflow is scripted twice, without and with --ref, and with different YAML. The text
  // in a reply thus shows which of the two calls the command made.
  gh_.respond({"workflow", "view", "7", "--yaml", "--repo", "octo/hello"},
              GhResponse().out("on: workflow_dispatch\n"));
  gh_.respond_json({"api", "repos/octo/hello"}, R"({"default_branch":"main"})");
  gh_.respond(
      {"workflow", "view", "7", "--yaml", "--repo", "octo/hello", "--ref", "refs/tags/v1.0"},
      GhResponse().out("on: push\n"));
  auto repository = OrderedJson{{"repository", "octo/hello"}};
  EXPECT_EQ(call("query_workflow_dispatch_tags", repository),
            R"({"references":[{"name":"v1.0","kind":"tag"},{"name":"v0.9","kind":"tag"}],)"
            R"("referencesComplete":true})");
  EXPECT_EQ(call("query_workflow_environments", repository),
            R"({"names":["production"],"complete":true})");
  // The YAML comes back as a JSON string, so its line feed appears as a backslash and an n, which
  // the raw literal spells out.
  EXPECT_EQ(
      call("query_workflow_manual_dispatch", {{"repository", "octo/hello"}, {"workflowId", 7}}),
      R"("on: workflow_dispatch\n")");
  // The default branch comes from the repository request and the YAML from the view with --ref.
  // With a reference given, the list of references stays empty and is marked incomplete, although
  // tags are scripted above.
  EXPECT_EQ(
      call("query_workflow_dispatch_definition",
           {{"repository", "octo/hello"}, {"workflowId", 7}, {"reference", "refs/tags/v1.0"}}),
      R"({"defaultBranch":"main","workflowYaml":"on: push\n","references":[],)"
      R"("referencesComplete":false})");
}

TEST_F(WorkflowCommands, WithoutAGhEveryCommandSaysSoAndRecordsNothing) {
  std::filesystem::remove(gh_.program());
  // The arguments are all valid, because a bad one would be refused by the checks first and hide
  // the missing program. The null reference shows that a definition may be asked for without one.
  const std::vector<std::pair<std::string, OrderedJson>> calls{
      {"rerun_hosting_workflow_run", {{"repository", "octo/hello"}, {"runId", 5}, {"mode", "all"}}},
      {"cancel_hosting_workflow_run", {{"repository", "octo/hello"}, {"runId", 5}}},
      {"dispatch_hosting_workflow",
       {{"repository", "octo/hello"},
        {"workflowId", 7},
        {"reference", "main"},
        {"inputs", OrderedJson::object()}}},
      {"query_workflow_manual_dispatch", {{"repository", "octo/hello"}, {"workflowId", 7}}},
      {"query_workflow_environments", {{"repository", "octo/hello"}}},
      {"query_workflow_dispatch_tags", {{"repository", "octo/hello"}}},
      {"query_workflow_dispatch_definition",
       {{"repository", "octo/hello"}, {"workflowId", 7}, {"reference", nullptr}}},
  };
  // Comparing with std::unexpected checks both that the call failed and that its text matches.
  // EXPECT lets the remaining commands run after a mismatch.
  for (const auto& [name, arguments] : calls) {
    EXPECT_EQ(
        call(name, arguments),
        std::unexpected(std::string("GitHub CLI was not found. Install gh and sign in to GitHub.")))
        << name;
  }
  EXPECT_EQ(evidence_count(), 0U);
}

}  // namespace
}  // namespace vellumark::testing
