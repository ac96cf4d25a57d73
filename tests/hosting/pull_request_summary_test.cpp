/*
 * Checks how one pull request of GitHub's REST lists is turned into a summary record. A valid
 * record is read and compared as encoded text, then copies with one member changed or removed must
 * fail with the message for that member. The last cases pin which message wins when two members
 * are missing, and the one branch name that may be empty.
 */
#include "hosting/pull_request_summary.h"

#include <gtest/gtest.h>

#include "hosting/pull_request_summary_records.h"
#include "records/record_fields.h"

namespace vellumark::hosting {
namespace {

using Json = nlohmann::json;

// The base sha and the labels have no counterpart in the summary, so this record also shows that
// further members do no harm.
Json listed_pull_request() {
  return Json::parse(R"({
    "number": 42, "title": "Add octo", "state": "open", "draft": true,
    "user": {"login": "mona"},
    "head": {"ref": "feature/octo", "sha": "0123456789abcdef0123456789abcdef01234567"},
    "base": {"ref": "main", "sha": "ignored"},
    "created_at": "2024-01-02T03:04:05Z",
    "html_url": "https://github.com/octo/hello/pull/42",
    "labels": []
  })");
}

// The provider is not part of GitHub's record but is added by the summary. The login becomes
// `author`, and the two refs become `branch` and `targetBranchName`.
TEST(PullRequestSummaryTest, AListedPullRequestIsReadAsGithubGaveIt) {
  auto summary = read_pull_request_summary(listed_pull_request());
  ASSERT_TRUE(summary.has_value()) << summary.error();
  EXPECT_EQ(records::encode(*summary),
            R"({"provider":"github","number":42,"title":"Add octo","state":"open","draft":true,)"
            R"("author":"mona","branch":"feature/octo","targetBranchName":"main",)"
            R"("headSha":"0123456789abcdef0123456789abcdef01234567",)"
            R"("createdAt":"2024-01-02T03:04:05Z","url":"https://github.com/octo/hello/pull/42"})");
}

TEST(PullRequestSummaryTest, EveryMemberIsCheckedInItsOrder) {
  struct Case {
    std::string name;
    Json::json_pointer member;
    std::optional<Json> value;  // none: the member is removed
    std::string failure;
  };
  using P = Json::json_pointer;
  // A removed member and a null one can fail differently: without `head` the head data is missing,
  // while a null `head` passes that step and fails on its ref.
  const std::vector<Case> cases{
      {"a deleted author", P("/user"), Json(nullptr),
       "GitHub pull request was missing its author."},
      {"an author without login", P("/user/login"), std::nullopt,
       "GitHub pull request was missing its author."},
      {"no head", P("/head"), std::nullopt, "GitHub pull request was missing head data."},
      {"no base", P("/base"), std::nullopt, "GitHub pull request was missing base data."},
      {"a null base", P("/base"), Json(nullptr), "GitHub pull request base was missing ref."},
      {"an empty base branch", P("/base/ref"), Json(""),
       "GitHub pull request base branch was missing or empty."},
      {"a negative number", P("/number"), Json(-1), "GitHub pull request was missing number."},
      {"a fractional number", P("/number"), Json(4.5), "GitHub pull request was missing number."},
      {"no title", P("/title"), std::nullopt, "GitHub pull request was missing title."},
      {"a numeric state", P("/state"), Json(1), "GitHub pull request was missing state."},
      {"a text draft", P("/draft"), Json("true"), "GitHub pull request was missing draft state."},
      {"a null head", P("/head"), Json(nullptr), "GitHub pull request head was missing ref."},
      {"no head commit", P("/head/sha"), std::nullopt, "GitHub pull request head was missing sha."},
      {"no creation time", P("/created_at"), std::nullopt,
       "GitHub pull request was missing created_at."},
      {"no address", P("/html_url"), std::nullopt, "GitHub pull request was missing html_url."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json element = listed_pull_request();
    if (c.value) {
      element[c.member] = *c.value;
    } else {
      // Erasing needs the parent object and the last key: `/user/login` erases `login` from
      // `user`, and `/head` erases `head` from the record itself.
      element[c.member.parent_pointer()].erase(c.member.back());
    }
    EXPECT_EQ(read_pull_request_summary(element), std::unexpected(c.failure));
  }
  // With both missing, the head is named; an empty head branch is accepted.
  Json both = listed_pull_request();
  both.erase("head");
  both.erase("base");
  EXPECT_EQ(read_pull_request_summary(both),
            std::unexpected(std::string("GitHub pull request was missing head data.")));
  Json empty_head = listed_pull_request();
  // The base branch differs here, since an empty `/base/ref` is an error in the table above.
  empty_head["head"]["ref"] = "";
  EXPECT_EQ(read_pull_request_summary(empty_head)->branch, "");
}

}  // namespace
}  // namespace vellumark::hosting
