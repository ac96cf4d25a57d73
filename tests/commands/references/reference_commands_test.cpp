#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/vellumark_call_support.h"
#include "repository/repository_test_support.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;

class QueryRepositoryReferencesCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(testing::git_in(repo(), {"init", "-q"}).exit_status, 0);
    ASSERT_EQ(testing::git_in(repo(), {"commit", "-q", "--allow-empty", "-m", "one"}).exit_status,
              0);
    ASSERT_EQ(testing::git_in(repo(), {"branch", "feature"}).exit_status, 0);
    ASSERT_EQ(testing::git_in(repo(), {"tag", "v1"}).exit_status, 0);
  }

  testing::ProgramResult call(const std::string& arguments) {
    return testing::run_vellumark_call(data_.path(), home_.path(), "query_repository_references",
                                       arguments);
  }
  std::string arguments(const fs::path& path, const std::string& query) {
    return json{{"path", path.string()}, {"query", query}}.dump();
  }
  fs::path repo() const { return work_.path(); }

  TempDir data_;
  TempDir home_;
  TempDir work_;
};

TEST_F(QueryRepositoryReferencesCommand, AnswersTheFilteredListing) {
  auto result = call(arguments(repo(), "tag:v -x: //"));
  ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
  nlohmann::ordered_json reply = nlohmann::ordered_json::parse(result.out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : reply.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"contractVersion", "query", "totalReferences",
                                            "matchedReferences", "localBranchNames", "references",
                                            "parsedTerms", "diagnostics"}));
  EXPECT_EQ(reply["query"], "tag:v -x: //");
  EXPECT_EQ(reply["totalReferences"], 3);
  EXPECT_EQ(reply["matchedReferences"], 1);
  EXPECT_EQ(reply["localBranchNames"], json::parse(R"(["feature","main"])"));
  EXPECT_EQ(reply["references"][0]["fullName"], "refs/tags/v1");
  EXPECT_EQ(
      reply["parsedTerms"].dump(),
      R"([{"raw":"tag:v","negated":false,"focused":false,"selector":"tag","pattern":"v","mode":"substring"}])");
  EXPECT_EQ(
      reply["diagnostics"].dump(),
      R"([{"level":"error","token":"-x:","message":"unsupported selector `x`; use `at:`, `branch:`, `remote:`, or `tag:`"},)"
      R"({"level":"error","token":"//","message":"regular expressions cannot be empty"}])");
}

TEST_F(QueryRepositoryReferencesCommand, RefusesBadArgumentsAndNonRepositories) {
  TempDir plain;
  struct Refusal {
    std::string arguments;
    std::string message_start;
  };
  for (const Refusal& refusal : std::vector<Refusal>{
           {json{{"path", repo().string()}}.dump(),
            "invalid args `query` for command `query_repository_references`: command "
            "query_repository_references missing required key query"},
           {json{{"query", ""}}.dump(), "invalid args `path`"},
           {json{{"path", repo().string()}, {"query", 7}}.dump(), "invalid args `query`"},
           {json{{"path", nullptr}, {"query", ""}}.dump(), "invalid args `path`"},
           {arguments(plain.path(), ""), "path is not a Git repository: "},
           {arguments(plain.path() / "-gone", "--all"), "repository path does not exist: "},
       }) {
    auto result = call(refusal.arguments);
    EXPECT_EQ(result.exit_status, 1) << refusal.arguments << "\n" << result.out << result.err;
    EXPECT_TRUE(result.out.starts_with(refusal.message_start)) << refusal.arguments << "\n"
                                                               << result.out;
  }
}

}  // namespace
}  // namespace vellumark
