// The workflow commands refuse bad ids, modes, references and inputs with their own texts before
// anything reaches gh.
#include "hosting/workflows/workflow_command_checks.h"

#include <gtest/gtest.h>

namespace vellumark::hosting {
namespace {

using OrderedJson = nlohmann::ordered_json;  // the inputs argument keeps its order

// Flattens a check into one string, so that an empty text in the tables below stands for
// acceptance and a non-empty one for the exact refusal.
std::string failure_of(const GhResult<void>& checked) { return checked ? "" : checked.error(); }

// Zero and one sit on both sides of the limit, so an off-by-one in the check shows up here.
TEST(WorkflowCommandChecks, AWorkflowIdIsRefusedOnlyWhenZero) {
  EXPECT_EQ(failure_of(check_workflow_id(0)), "Unsupported workflow ID.");
  EXPECT_EQ(failure_of(check_workflow_id(1)), "");
}

// A mode yields two values that have to stay paired: the path segment ends the URL that is posted
// to, and the capability is the name under which the evidence is recorded. Swapping one without
// the other would file a rerun of failed jobs under the full rerun.
TEST(WorkflowCommandChecks, TheRerunModeIsAllOrFailedExactly) {
  EXPECT_EQ(workflow_rerun_mode("all")->path_segment, "rerun");
  EXPECT_EQ(workflow_rerun_mode("all")->capability, "gh_workflow_rerun");
  EXPECT_EQ(workflow_rerun_mode("failed")->path_segment, "rerun-failed-jobs");
  EXPECT_EQ(workflow_rerun_mode("failed")->capability, "gh_workflow_rerun_failed");
  // Near misses show that the match neither folds case nor trims spaces. The last one, "rerun", is
  // a path segment that the function hands out, not a mode that it takes.
  for (const char* mode : {"Failed", "ALL", "", "failed ", "rerun"}) {
    EXPECT_EQ(workflow_rerun_mode(mode).error(), "Unsupported workflow rerun mode.") << mode;
  }
}

// The limit of 266 equals the 11 bytes of "refs/heads/" plus a 255-byte name, so the longest full
// branch reference accepted by the next test fits here too. Short names and full references both
// pass.
TEST(WorkflowCommandChecks, ADispatchReferenceIsOneTo266BytesWithoutLeadingDashOrControls) {
  const std::string refused = "Choose a valid branch or tag.";
  // A dash is refused at the front and allowed later, as "-x" and "a-x" show. In UTF-8 the code
  // point U+009F takes two bytes, both above 0x7F, so a test for bytes below 0x20 would let it
  // through.
  const std::pair<std::string, std::string> cases[] = {
      {"main", ""},
      {std::string(266, 'r'), ""},
      {std::string(267, 'r'), refused},
      {"", refused},
      {"-x", refused},
      {"a-x", ""},
      {"feature\tone", refused},
      {"feature\none", refused},
      {"c1\u009f", refused},
      {"refs/heads/main", ""},
  };
  for (const auto& [reference, failure] : cases) {
    EXPECT_EQ(failure_of(check_dispatch_reference(reference)), failure) << reference;
  }
}

// Stricter than the dispatch check above: a bare "main" is refused, and the reference must start
// with refs/heads/ or refs/tags/ and have a name after it. An absent reference is accepted, while
// an empty string is not.
TEST(WorkflowCommandChecks, ADefinitionReferenceIsAbsentOrAFullBranchOrTagReference) {
  const std::string refused = "Choose a valid branch or tag for workflow inputs.";
  const std::string longest = "refs/heads/" + std::string(255, 'b');
  // The dash rule applies to the name behind the prefix, since the whole text starts with "refs"
  // anyway: "refs/heads/-x" fails and "refs/heads/a-x" passes. The length is tried at 11 + 255
  // bytes and at one byte more.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, ""},
      {"refs/heads/main", ""},
      {"refs/tags/v1.0", ""},
      {longest, ""},
      {longest + "b", refused},
      {"main", refused},
      {"refs/heads/", refused},
      {"refs/tags/", refused},
      {"refs/heads/-x", refused},
      {"refs/heads/a-x", ""},
      {"refs/remotes/origin/main", refused},
      {"refs/heads/a\tb", refused},
      {"", refused},
  };
  for (const auto& [reference, failure] : cases) {
    EXPECT_EQ(failure_of(check_workflow_reference(reference)), failure)
        << reference.value_or("(none)");
  }
}

// Numbered names keep the keys distinct. Repeated keys would overwrite one another, and the object
// would hold fewer inputs than the count asked for.
OrderedJson inputs_of(std::size_t count) {
  OrderedJson inputs = OrderedJson::object();
  for (std::size_t i = 0; i < count; ++i) inputs["input_" + std::to_string(i)] = "v";
  return inputs;
}

TEST(WorkflowCommandChecks, InputsAreAtMost25PlainNamesWithScalarValues) {
  const std::string refused = "Workflow inputs are invalid or exceed GitHub's limits.";
  struct Case {
    OrderedJson inputs;
    std::string failure;
  };
  // A braced pair that starts with a string becomes an object member in nlohmann, so these rows
  // are objects, while the last row is an array and is refused for its shape. The size limit
  // applies to the value as JSON text: 65,533 letters and two quotes make 65,535 bytes, and 32,767
  // quotes become 2 × 32,767 + 2 = 65,536 once escaped.
  const Case cases[] = {
      {OrderedJson::object(), ""},
      {inputs_of(25), ""},
      {inputs_of(26), refused},
      {OrderedJson{{std::string(100, 'n'), true}}, ""},
      {OrderedJson{{std::string(101, 'n'), true}}, refused},
      {OrderedJson{{"", "v"}}, refused},
      {OrderedJson{{"a.b", "v"}}, refused},
      {OrderedJson{{"a b", "v"}}, refused},
      {OrderedJson{{"Name-9_x", "v"}}, ""},
      {OrderedJson{{"flag", false}, {"ratio", 1.5}, {"count", -3}, {"text", "é"}}, ""},
      {OrderedJson{{"absent", nullptr}}, refused},
      {OrderedJson{{"list", OrderedJson::array({1})}}, refused},
      {OrderedJson{{"object", OrderedJson::object()}}, refused},
      {OrderedJson{{"long", std::string(65'533, 'x')}}, ""},  // its JSON text is 65,535 bytes
      {OrderedJson{{"long", std::string(65'534, 'x')}}, refused},
      {OrderedJson{{"quoted", std::string(32'767, '"')}}, refused},  // escapes count: 65,536 bytes
      {OrderedJson::array(), refused},
  };
  for (const Case& c : cases) {
    // The label is cut to 80 bytes because some rows would otherwise print more than 65,000
    // characters on a failure.
    EXPECT_EQ(failure_of(check_dispatch_inputs(c.inputs)), c.failure)
        << c.inputs.dump().substr(0, 80);
  }
}

TEST(WorkflowCommandChecks, TheDispatchRequestIsCompactAndAtMost65535Bytes) {
  // The keys come out as b, a, c, the order in which they were given. The default nlohmann object
  // type would sort them to a, b, c.
  EXPECT_EQ(
      dispatch_request_body("main", OrderedJson::parse(R"({"b": 1.5, "a": "x y", "c": true})"))
          .value(),
      R"({"ref":"main","inputs":{"b":1.5,"a":"x y","c":true}})");
  EXPECT_EQ(dispatch_request_body("main", OrderedJson::object()).value(),
            R"({"ref":"main","inputs":{}})");
  // {"ref":"m","inputs":{"v":"…"}} is 29 bytes around the value.
  OrderedJson inputs = {{"v", std::string(65'535 - 29, 'x')}};
  EXPECT_EQ(dispatch_request_body("m", inputs).value().size(), 65'535u);
  // One more letter gives 29 + 65,507 = 65,536 bytes. The value alone is still well within its own
  // limit, so this refusal comes from the length of the whole body and has its own text.
  inputs["v"] = std::string(65'535 - 28, 'x');
  EXPECT_EQ(dispatch_request_body("m", inputs).error(),
            "Workflow inputs exceed GitHub's size limit.");
  // Values that pass one by one may still make the request too long together.
  OrderedJson two = {{"a", std::string(40'000, 'x')}, {"b", std::string(40'000, 'y')}};
  // As JSON text each value is 40,002 bytes and passes, but together they go beyond 80,000. A
  // caller therefore has to handle a failure from the body builder even after the inputs check has
  // succeeded.
  EXPECT_EQ(failure_of(check_dispatch_inputs(two)), "");
  EXPECT_EQ(dispatch_request_body("main", two).error(),
            "Workflow inputs exceed GitHub's size limit.");
}

}  // namespace
}  // namespace vellumark::hosting
