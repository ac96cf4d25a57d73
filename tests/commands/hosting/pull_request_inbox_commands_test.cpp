#include "commands/hosting/pull_request_inbox_commands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/handler_call_support.h"
#include "hosting/hosting_test_support.h"

namespace vellumark::testing {
namespace {

using nlohmann::json;

class PullRequestInboxCommands : public WithStandInGh {
 protected:
  CommandOutcome call(std::string_view name, const json& arguments) {
    return call_handler(handlers_, name, arguments.dump());
  }
  std::vector<CommandHandler> handlers_ = pull_request_inbox_commands();
};

struct ArgumentCase {
  std::string name;
  json arguments;
  std::string reply;
};

// Lays the changes over arguments that the command accepts. update() replaces the value of a key
// that is already there, so eleven authors take the place of the empty list, and it adds keys the
// defaults lack. It can't take a key away, which is why the case without `closed` writes its
// object by hand.
json inbox_arguments(const json& changes) {
  json arguments{{"closed", false}, {"authors", json::array()}};
  arguments.update(changes);
  return arguments;
}

TEST_F(PullRequestInboxCommands, RefusedInboxArgumentsNeverReachGh) {
  const std::string cursor = "Unsupported GitHub pagination cursor.";
  const std::string organization = "Unsupported GitHub organization.";
  const std::string search = "Unsupported GitHub pull request search term.";
  const std::string too_many = "Too many GitHub author filters.";
  const std::string author = "Unsupported GitHub author filter.";
  const std::string repository = "Unsupported GitHub repository name.";
  const std::string lonely = "Repository pull requests need an organization.";
  // The parentheses matter: json(10, value) makes an array of ten copies, while braces would make
  // an array of the number and the string. The eleven entries hold just two different filters, so
  // repeats count towards the limit.
  const json ten(10, "author:octo-cat");
  json eleven = ten;
  eleven.push_back("author:mona");
  // Several lengths lie one byte over what passes: a cursor of 2,049, a search of 129 and a login
  // of 40 are refused here, and the next test sends 2,048, 128 and 39. The login length leaves out
  // the "author:" prefix. Cases with several faults fix the order of the checks: "a b" with eleven
  // authors and a repository without organization must give the search reply.
  const std::vector<ArgumentCase> cases{
      {"a cursor of 2,049 bytes", inbox_arguments({{"after", std::string(2049, 'a')}}), cursor},
      {"a cursor with a tab", inbox_arguments({{"after", "{\t}"}}), cursor},
      {"a cursor with a line feed", inbox_arguments({{"after", "{\n}"}}), cursor},
      {"a cursor with a C1 control", inbox_arguments({{"after", "{\u0085}"}}), cursor},
      {"an empty organization", inbox_arguments({{"organization", ""}}), organization},
      {"an organization with a dot", inbox_arguments({{"organization", "oc.to"}}), organization},
      {"an organization with an underscore", inbox_arguments({{"organization", "oc_to"}}),
       organization},
      {"an organization of 101 bytes", inbox_arguments({{"organization", std::string(101, 'o')}}),
       organization},
      {"an empty search term", inbox_arguments({{"search", ""}}), search},
      {"a search term with a blank", inbox_arguments({{"search", "fix parser"}}), search},
      {"a search term with a colon", inbox_arguments({{"search", "is:open"}}), search},
      {"a search term with a quote", inbox_arguments({{"search", "a\"b"}}), search},
      {"a search term of 129 bytes", inbox_arguments({{"search", std::string(129, 's')}}), search},
      {"eleven author filters", inbox_arguments({{"authors", eleven}}), too_many},
      {"a capital prefix", inbox_arguments({{"authors", {"Author:mona"}}}), author},
      {"a blank after the colon", inbox_arguments({{"authors", {"author: mona"}}}), author},
      {"an underscore in the login", inbox_arguments({{"authors", {"author:mo_na"}}}), author},
      {"no login", inbox_arguments({{"authors", {"author:"}}}), author},
      {"a login of 40 bytes", inbox_arguments({{"authors", {"author:" + std::string(40, 'm')}}}),
       author},
      {"the viewer as @me", inbox_arguments({{"authors", {"author:@me"}}}), author},
      {"an owner and a name", inbox_arguments({{"organization", "octo"}, {"repository", "octo/x"}}),
       repository},
      {"an empty repository", inbox_arguments({{"organization", "octo"}, {"repository", ""}}),
       repository},
      {"a repository without organization", inbox_arguments({{"repository", "hello.js"}}), lonely},
      // The first bad argument in the order cursor, organization, search, authors, repository.
      {"several bad arguments",
       inbox_arguments({{"after", "\x01"}, {"organization", ""}, {"search", ""}}), cursor},
      {"a bad search and bad authors",
       inbox_arguments({{"search", "a b"}, {"authors", eleven}, {"repository", "x"}}), search},
      {"bad authors and a lonely repository",
       inbox_arguments({{"authors", {"x"}}, {"repository", "x"}}), author},
      {"no closed flag", json{{"authors", json::array()}},
       "invalid args `closed` for command `query_hosting_pull_requests`: command "
       "query_hosting_pull_requests missing required key closed"},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = call("query_hosting_pull_requests", c.arguments);
    // ASSERT rather than EXPECT, because error() may not be read from an outcome that holds a
    // value. The first accepted case therefore ends the whole test.
    ASSERT_FALSE(outcome.has_value()) << *outcome;
    EXPECT_EQ(outcome.error(), c.reply);
  }
  EXPECT_TRUE(gh_.calls(true).empty());
  EXPECT_EQ(evidence_count(), 0U);
}

TEST_F(PullRequestInboxCommands, AcceptedInboxArgumentsReachTheWork) {
  // Every search is answered with a refused sign-in, so each call shows it got past the checks.
  gh_.respond_to_prefix({"api", "graphql"}, GhResponse().err("HTTP 401: Bad credentials").exit(1));
  // The expected text comes from a call with the plain defaults, so the loop below compares
  // replies with each other. This call also lands in the log and is counted later.
  const std::string signed_out =
      call("query_hosting_pull_requests", inbox_arguments(json::object())).error();
  const json ten(10, "-author:octo-cat");
  // Null counts as absent here. Search terms may hold letters outside ASCII, exactly ten author
  // filters pass, also with a leading minus, and "author:me" is fine where "author:@me" was
  // refused.
  const std::vector<json> searched{
      inbox_arguments({{"after", nullptr}, {"organization", nullptr}, {"search", nullptr}}),
      inbox_arguments({{"search", "Ünïcode-1.2_x"}}),
      inbox_arguments({{"search", "修复"}}),
      inbox_arguments({{"search", std::string(128, 's')}}),
      inbox_arguments({{"authors", ten}}),
      inbox_arguments({{"authors", {"author:" + std::string(39, 'm'), "author:me"}}}),
      inbox_arguments({{"organization", "octo-org"}, {"repository", "hello_world.js"}}),
  };
  for (const json& arguments : searched) {
    SCOPED_TRACE(arguments.dump());
    EXPECT_EQ(call("query_hosting_pull_requests", arguments).error(), signed_out);
  }
  // Seven argument sets plus the call that gave signed_out make eight, one gh call for each
  // command.
  EXPECT_EQ(gh_.calls().size(), searched.size() + 1);

  // The size and characters pass here; the work then refuses what is no cursor, asking nothing.
  gh_.clear_calls();
  // Both cursors get the same wording as one refused by the argument checks. The log was cleared
  // first because it still held the eight calls from above.
  for (const std::string& after : {std::string(), std::string(2048, 'a')}) {
    EXPECT_EQ(call("query_hosting_pull_requests", inbox_arguments({{"after", after}})).error(),
              "Unsupported GitHub pagination cursor.");
  }
  EXPECT_TRUE(gh_.calls().empty());
}

TEST_F(PullRequestInboxCommands, RefusedMergedWindowsNeverReachGh) {
  const std::string window = "Invalid merged-PR update window or cursor.";
  const std::string since = "2026-01-01T00:00:00Z";
  const std::string until = "2026-01-31T23:59:59Z";
  auto args = [](const json& changes) {
    json arguments{{"repository", "octo/hello"}};
    arguments.update(changes);
    return arguments;
  };
  // Since and until must come as a pair, and a cursor needs both. Apart from the swapped pair, the
  // cases with two ends keep since before until, so the order can't be what refuses them: for
  // month 13 both ends move to that month. "+00:00" names the same moment as Z and is still
  // refused.
  const std::vector<ArgumentCase> cases{
      {"a repository of three parts", json{{"repository", "octo/hello/x"}},
       "Unsupported GitHub repository mapping."},
      {"since alone", args({{"since", since}}), window},
      {"until alone", args({{"until", until}}), window},
      {"a cursor alone", args({{"cursor", "C1"}}), window},
      {"since after until", args({{"since", until}, {"until", since}}), window},
      {"hour 24", args({{"since", "2026-01-01T24:00:00Z"}, {"until", until}}), window},
      {"minute 60", args({{"since", since}, {"until", "2026-01-31T23:60:00Z"}}), window},
      {"second 60", args({{"since", since}, {"until", "2026-01-31T23:59:60Z"}}), window},
      {"month 13", args({{"since", "2026-13-01T00:00:00Z"}, {"until", "2026-13-02T00:00:00Z"}}),
       window},
      {"day 32", args({{"since", since}, {"until", "2026-01-32T00:00:00Z"}}), window},
      {"day 00", args({{"since", "2026-01-00T00:00:00Z"}, {"until", until}}), window},
      {"an offset for Z", args({{"since", "2026-01-01T00:00:00+00:00"}, {"until", until}}), window},
      {"fractional seconds", args({{"since", "2026-01-01T00:00:00.5Z"}, {"until", until}}), window},
      {"a lower-case t", args({{"since", "2026-01-01t00:00:00Z"}, {"until", until}}), window},
      {"an empty cursor", args({{"since", since}, {"until", until}, {"cursor", ""}}), window},
      {"a cursor of 4,097 bytes",
       args({{"since", since}, {"until", until}, {"cursor", std::string(4097, 'c')}}), window},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = call("query_merged_pull_requests", c.arguments);
    ASSERT_FALSE(outcome.has_value()) << *outcome;
    EXPECT_EQ(outcome.error(), c.reply);
  }
  EXPECT_TRUE(gh_.calls(true).empty());
  EXPECT_EQ(evidence_count(), 0U);

  // Accepted: the 30th of February, equal ends, a cursor of 4,096 bytes, nulls for absence.
  gh_.respond_to_prefix({"api", "graphql"}, GhResponse().err("HTTP 401: Bad credentials").exit(1));
  // The day is held to a fixed range without regard to the month, so 30 February passes while days
  // 00 and 32 fail above. EXPECT_NE accepts any other error, and the count after the loop shows
  // that the three calls reached gh. The refused cases left the log empty, so it needs no
  // clearing.
  for (const json& accepted :
       {args({{"since", "2026-02-30T00:00:00Z"}, {"until", "2026-02-30T00:00:00Z"}}),
        args({{"since", since}, {"until", until}, {"cursor", std::string(4096, 'c')}}),
        args({{"since", nullptr}, {"until", nullptr}, {"cursor", nullptr}})}) {
    EXPECT_NE(call("query_merged_pull_requests", accepted).error(), window);
  }
  EXPECT_EQ(gh_.calls().size(), 3U);
}

TEST_F(PullRequestInboxCommands, RepliesWithTheInboxPageInItsKeyOrder) {
  // The four empty lists become one empty pullRequests array, the organization nodes are reduced
  // to their logins, and without a further page endCursor is null.
  gh_.respond_to_prefix(
      {"api", "graphql"},
      GhResponse().out(
          R"({"data":{"viewer":{"login":"mona","organizations":{"nodes":[{"login":"octo"}]}},)"
          R"("authored":{"nodes":[],"pageInfo":{"hasNextPage":false}},)"
          R"("assigned":{"nodes":[],"pageInfo":{"hasNextPage":false}},)"
          R"("review":{"nodes":[],"pageInfo":{"hasNextPage":false}},)"
          R"("involved":{"nodes":[],"pageInfo":{"hasNextPage":false}}}})"));
  auto outcome = call("query_hosting_pull_requests", inbox_arguments(json::object()));
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  // Compared as text, because parsing into nlohmann::json would sort the keys and hide a change in
  // their order.
  EXPECT_EQ(*outcome,
            R"({"viewer":"mona","organizations":["octo"],"pullRequests":[],"hasNextPage":false,)"
            R"("endCursor":null})");
}

}  // namespace
}  // namespace vellumark::testing
