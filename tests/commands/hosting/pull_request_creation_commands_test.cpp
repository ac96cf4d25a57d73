#include "commands/hosting/pull_request_creation_commands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/handler_call_support.h"
#include "hosting/hosting_test_support.h"

namespace vellumark::testing {
namespace {

using nlohmann::json;

class PullRequestCreationCommands : public WithStandInGh {
 protected:
  // Hands back the handler's raw text. The tests here expect errors, so there is no reply to
  // parse.
  std::expected<std::string, std::string> create(const json& arguments) {
    return call_handler(handlers_, "create_hosting_pull_request", arguments.dump());
  }
  std::vector<CommandHandler> handlers_ = pull_request_creation_commands();
};

// Builds a complete `input` object with draft set to false, so that a case varies just the four
// texts.
json input(std::string head, std::string base, std::string title, std::string body) {
  return {{"head", std::move(head)},
          {"base", std::move(base)},
          {"title", std::move(title)},
          {"body", std::move(body)},
          {"draft", false}};
}

// Repeats a piece of several bytes, which std::string's count constructor cannot do as it repeats
// a single char.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST_F(PullRequestCreationCommands, RefusedInputNeverReachesGh) {
  const std::string branches = "Choose valid source and target branches in this repository.";
  const std::string differ = "Source and target branches must differ.";
  const std::string title = "Enter a pull request title of up to 256 characters.";
  const std::string body = "The pull request description is too large.";
  const std::string provider = "Unsupported hosting provider.";
  const std::string mapping = "Unsupported GitHub repository mapping.";
  // An accepted input goes on to the existing-PR lookup, which the stand-in does not answer.
  const std::string accepted =
      "GitHub could not return this repository data. Check gh sign-in, repository access, "
      "network, or rate limits.";
  const std::string three_bytes = "\xE2\x82\xAC";  // €
  struct Case {
    std::string name;
    std::string provider;
    std::string repository;
    json input;
    std::string reply;
  };
  // Limits are tested on both sides. Branch names and the body are measured in bytes: 255 and
  // 65,535 pass, one more fails. The title is measured in characters: 256 euro signs take 768
  // bytes and pass, while 257 fail. The bytes C2 85 are the control character U+0085, and C2 A0 is
  // the no-break space, which counts as blank in a title.
  const std::vector<Case> cases{
      {"a head of 255 bytes", "github", "octo/hello", input(std::string(255, 'h'), "main", "t", ""),
       accepted},
      {"a head of 256 bytes", "github", "octo/hello", input(std::string(256, 'h'), "main", "t", ""),
       branches},
      {"an empty head", "github", "octo/hello", input("", "main", "t", ""), branches},
      {"another owner's branch", "github", "octo/hello", input("mona:topic", "main", "t", ""),
       branches},
      {"a head that reads as an option", "github", "octo/hello", input("-topic", "main", "t", ""),
       branches},
      {"a tab in base", "github", "octo/hello", input("topic", "ma\tin", "t", ""), branches},
      {"a C1 control in base", "github", "octo/hello", input("topic", "ma\xC2\x85in", "t", ""),
       branches},
      {"the same branch", "github", "octo/hello", input("main", "main", "t", ""), differ},
      {"256 three-byte characters", "github", "octo/hello",
       input("topic", "main", repeated(three_bytes, 256), ""), accepted},
      {"257 three-byte characters", "github", "octo/hello",
       input("topic", "main", repeated(three_bytes, 257), ""), title},
      {"a blank title", "github", "octo/hello", input("topic", "main", " \t", ""), title},
      {"a title of no-break spaces", "github", "octo/hello", input("topic", "main", "\xC2\xA0", ""),
       title},
      {"a line break in the title", "github", "octo/hello", input("topic", "main", "a\nb", ""),
       title},
      {"a body of 65,535 bytes", "github", "octo/hello",
       input("topic", "main", "t", std::string(65'535, 'b')), accepted},
      {"a body of 65,536 bytes", "github", "octo/hello",
       input("topic", "main", "t", std::string(65'536, 'b')), body},
      // The first failing check answers: provider, repository, then the input in its order.
      {"every check failing", "GitHub", "a/b/c", input("", "", "", std::string(65'536, 'b')),
       provider},
      {"repository and input failing", "github", "a/b/c", input("", "", "", ""), mapping},
      {"branches before the title", "github", "octo/hello", input("-a", "main", "", ""), branches},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Calls are counted per case here, so the lookup made by an accepted case must be forgotten
    // before the next one runs.
    gh_.clear_calls();
    auto reply =
        create({{"provider", c.provider}, {"repository", c.repository}, {"input", c.input}});
    ASSERT_FALSE(reply.has_value()) << *reply;
    EXPECT_EQ(reply.error(), c.reply);
    // Accepted input runs gh exactly once, for the lookup, and stops when that fails; a refused
    // one must not run it at all. Comparing with the accepted text works because no refusal shares
    // it.
    EXPECT_EQ(gh_.calls().size(), c.reply == accepted ? 1U : 0U);
  }
}

TEST_F(PullRequestCreationCommands, AnInputLackingAKeyIsAnArgumentError) {
  json partial = input("topic", "main", "t", "");
  // Starts from valid input and removes one key, so the missing draft is the one possible cause of
  // the error.
  partial.erase("draft");
  auto reply = create({{"provider", "github"}, {"repository", "octo/hello"}, {"input", partial}});
  ASSERT_FALSE(reply.has_value());
  // Just the beginning is compared: what matters here is that the error is laid on the `input`
  // argument of this command.
  EXPECT_TRUE(
      reply.error().starts_with("invalid args `input` for command `create_hosting_pull_request`: "))
      << reply.error();
  EXPECT_TRUE(gh_.calls(true).empty());
}

// The context holds no state: a call that got past the checks would need one.
TEST_F(PullRequestCreationCommands, APullRequestWorktreeIsRefusedBeforeAnyWork) {
  // Forty hexadecimal digits, a well-formed commit id, so that the repository and number cases
  // cannot fail on the head.
  const std::string head(40, 'a');
  // The paths, directory name and null branch are the same in each case, so the repository, number
  // and head decide the reply.
  auto args = [&](json repository, json number, json head_sha) {
    return json{{"path", "/nowhere"},  {"repository", repository}, {"number", number},
                {"headSha", head_sha}, {"parent", "/nowhere"},     {"directoryName", "pr"},
                {"newBranch", nullptr}};
  };
  struct Case {
    std::string name;
    json arguments;
    std::string reply;
  };
  const std::string number = "Unsupported pull request number.";
  const std::string identity = "GitHub returned an unexpected commit identity.";
  // 2^31 is one more than a signed 32-bit integer can hold. The two bad ids separate the rules: 39
  // valid digits fail on length, and 40 letters z fail on their characters. -7 fails earlier,
  // while the arguments are read.
  const std::vector<Case> cases{
      {"a repository with a blank", args("octo/hel lo", 7, head),
       "Unsupported GitHub repository mapping."},
      {"number 0", args("octo/hello", 0, head), number},
      {"number 2^31", args("octo/hello", 2'147'483'648ULL, head), number},
      {"an id of 39 digits", args("octo/hello", 7, std::string(39, 'a')), identity},
      {"an id that is not hexadecimal", args("octo/hello", 7, std::string(40, 'z')), identity},
      {"a negative number", args("octo/hello", -7, head),
       "invalid args `number` for command `create_hosting_pr_worktree`: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = call_handler(handlers_, "create_hosting_pr_worktree", c.arguments.dump());
    ASSERT_FALSE(reply.has_value()) << *reply;
    // Comparing the beginning lets one loop serve both the full messages and the argument error,
    // of which the table gives just the start.
    EXPECT_TRUE(reply.error().starts_with(c.reply)) << reply.error();
  }
}

}  // namespace
}  // namespace vellumark::testing
