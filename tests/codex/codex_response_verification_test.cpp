/*
 * Checks that an app-server answer is kept only if it has the fields in use for its capability,
 * and that each check leaves one record saying what was found. A case becomes a `CodexAnswer`
 * holding either parsed JSON or a failure text, passes through verify_codex_response_fields, and
 * is then compared with the recorded evidence. The records outlive a call, so they are cleared
 * around every case.
 */
#include <gtest/gtest.h>

#include "codex/codex_response_verification.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

using Json = nlohmann::ordered_json;

struct VerificationCase {
  std::string name;
  std::string capability;
  // The awaited answer as JSON text, or the failure text when `failed`.
  std::string outcome;
  // Decides how `outcome` is read: as a failure text when true, otherwise as JSON that must parse.
  bool failed;
  // What the evidence then says, "status: sentence"; whether the answer is kept.
  std::string evidence;
  bool kept;
};

constexpr const char* kMatches =
    "supported: The app-server response contains the fields Vellumark uses.";
constexpr const char* kMismatch =
    "unsupported: The app-server response does not match the fields Vellumark uses.";

TEST(CodexResponseVerification, AnswersAreCheckedForTheFieldsInUseAndRecorded) {
  // An empty list matches, since no entry in it lacks a field, but one model without `displayName`
  // fails the whole answer. A failure text with code -32602 means the method is unsupported;
  // another failure leaves it unverified, because it says nothing about the method.
  const std::vector<VerificationCase> cases = {
      {"an empty models list", "codex_models", R"({"id":2,"result":{"data":[]}})", false, kMatches,
       true},
      {"a complete model", "codex_models",
       R"({"id":2,"result":{"data":[{"id":"m","displayName":"M","defaultReasoningEffort":"low","supportedReasoningEfforts":[]}]}})",
       false, kMatches, true},
      {"a model without displayName", "codex_models",
       R"({"id":2,"result":{"data":[{"id":"m","defaultReasoningEffort":"low","supportedReasoningEfforts":[]}]}})",
       false, kMismatch, false},
      {"no result at all", "codex_models", R"({"id":2})", false, kMismatch, false},
      {"an empty skills list", "codex_skills", R"({"id":6,"result":{"data":[]}})", false, kMatches,
       true},
      {"a skill without a path", "codex_skills",
       R"({"id":6,"result":{"data":[{"skills":[{"name":"review"}]}]}})", false, kMismatch, false},
      {"a group without skills", "codex_skills", R"({"id":6,"result":{"data":[{"cwd":"/w"}]}})",
       false, kMismatch, false},
      {"only a plan type", "codex_rate_limits", R"({"id":5,"result":{"planType":"plus"}})", false,
       kMatches, true},
      {"a numeric plan type", "codex_rate_limits", R"({"id":5,"result":{"planType":3}})", false,
       kMismatch, false},
      {"null rate limits", "codex_rate_limits", R"({"id":5,"result":{"rateLimits":null}})", false,
       kMatches, true},
      {"an unknown capability", "codex_other", R"({"id":5,"result":{"rateLimits":{}}})", false,
       kMismatch, false},
      {"invalid params", "codex_skills", R"(Codex app-server request failed: {"code":-32602})",
       true, "unsupported: The app-server does not support this method.", false},
      {"another failure", "codex_skills", "Codex app-server exited before responding", true,
       "unverified: The method could not be verified: Codex app-server exited before responding",
       false},
  };
  for (const VerificationCase& c : cases) {
    // Clears what the case before recorded; otherwise the count below would grow with every case.
    reset_tool_detection();
    codex::CodexAnswer outcome = c.failed ? codex::CodexAnswer(std::unexpected(c.outcome))
                                          : codex::CodexAnswer(Json::parse(c.outcome));
    auto kept = codex::verify_codex_response_fields("/nowhere/codex", c.capability, outcome);
    EXPECT_EQ(kept.has_value(), c.kept) << c.name;
    if (kept) {
      // Compares text with text. This works because ordered_json keeps keys in the order read,
      // where plain json would sort them, and because the kept cases are written without blanks.
      EXPECT_EQ(kept->dump(), c.outcome) << c.name;
    }
    auto records = tool_capability_records();
    // Must be an ASSERT, since the lines below index the first record.
    ASSERT_EQ(records.size(), 1u) << c.name;
    EXPECT_EQ(records[0].tool, "codex");
    EXPECT_EQ(records[0].capability, c.capability);
    EXPECT_EQ(records[0].status + ": " + records[0].evidence, c.evidence) << c.name;
  }
  // Leaves no record behind for tests that run later in the same process.
  reset_tool_detection();
}

}  // namespace
}  // namespace vellumark
