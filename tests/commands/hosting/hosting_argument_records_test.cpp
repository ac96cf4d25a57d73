// The hosting commands' argument records are read like every record argument: by member name
// or as an array, unknown members skipped, the first missing member named.
#include <gtest/gtest.h>

#include <string>

#include "commands/command_table.h"

namespace vellumark {
namespace {

// Parses the payload text, finds the command's row in the table and runs that row's validate step,
// giving "(accepted)" or the error text. A payload that does not parse, or a command without a
// row, records a test failure and gives an empty string, which matches no case's outcome.
std::string validated(const std::string& command, const std::string& payload) {
  auto arguments = records::CommandPayload::from_text(payload);
  // EXPECT does not leave the function, and ASSERT cannot be used where a value is returned, so
  // the explicit return below is what keeps an empty result from being dereferenced.
  EXPECT_TRUE(arguments.has_value()) << payload;
  if (!arguments) return "";
  records::ArgumentReader reader(command, *arguments);
  const CommandRow* row = find_command(command);
  EXPECT_NE(row, nullptr) << command;
  if (row == nullptr) return "";
  auto read = row->validate(reader);
  return read ? std::string("(accepted)") : read.error();
}

TEST(HostingArgumentRecordsTest, PullRequestCreationInputIsReadByNameOrPosition) {
  const std::string command = "create_hosting_pull_request";
  // Leaves the outer object open: a case supplies the value of `input` and the loop adds the last
  // brace.
  const std::string prefix = R"({"provider":"github","repository":"octo/hello","input":)";
  const std::string input = "invalid args `input` for command `create_hosting_pull_request`: ";
  // Array elements stand for head, base, title, body and draft in that order, so four of them fail
  // on length, while an object without draft fails on that name.
  const struct {
    std::string input;
    std::string outcome;
  } cases[] = {
      {R"(["feature","main","Title","",false])", "(accepted)"},
      {R"({"head":"feature","base":"main","title":"T","body":"","draft":true,"labels":[1]})",
       "(accepted)"},
      {R"(["feature","main","Title",""])",
       input + "invalid length 4, expected struct PullRequestCreationInput with 5 elements"},
      {R"({"head":"feature","base":"main","title":"T","body":""})",
       input + "missing field `draft`"},
      {R"({"base":"main","title":"T","body":"","draft":true})", input + "missing field `head`"},
      {R"({"head":"feature","base":"main","title":"T","body":"","draft":"yes"})",
       input + "invalid type: string \"yes\", expected a boolean"},
      {R"("feature")",
       input + "invalid type: string \"feature\", expected struct PullRequestCreationInput"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(validated(command, prefix + c.input + "}"), c.outcome);
  }
}

TEST(HostingArgumentRecordsTest, ComparisonRequestNumbersAreUnsigned) {
  const std::string command = "query_hosting_pr_comparisons";
  const std::string requests =
      "invalid args `requests` for command `query_hosting_pr_comparisons`: ";
  // -1 is an integer outside u64 and so an invalid value; 1.5 is no integer and so an invalid
  // type. A three-element array fails on its length, with no field named.
  const struct {
    std::string requests;
    std::string outcome;
  } cases[] = {
      {R"([{"repository":"o/r","number":1,"baseRefName":"main","headSha":"a","x":0}])",
       "(accepted)"},
      {R"([["o/r",1,"main","a"]])", "(accepted)"},
      {R"([{"repository":"o/r","number":-1,"baseRefName":"main","headSha":"a"}])",
       requests + "invalid value: integer `-1`, expected u64"},
      {R"([{"repository":"o/r","number":1.5,"baseRefName":"main","headSha":"a"}])",
       requests + "invalid type: floating point `1.5`, expected u64"},
      {R"([{"repository":"o/r","number":1,"baseRefName":"main"}])",
       requests + "missing field `headSha`"},
      {R"([["o/r",1,"main"]])",
       requests + "invalid length 3, expected struct HostingPrComparisonRequest with 4 elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requests);
    EXPECT_EQ(validated(command, R"({"requests":)" + c.requests + "}"), c.outcome);
  }
}

}  // namespace
}  // namespace vellumark
