/*
 * Reads the MCP server list of a Claude session and changes single servers, checking both the
 * messages and the requests sent. The list reader is tested alone with canned JSON; the other
 * tests run a scripted Claude process whose answers are set before the session starts. A change
 * first passes checks that need no request, then fetches a fresh list, and sends its own request
 * only if the server is still in it. Outcomes leave capability records, which the tests read back
 * by capability name.
 */
#include "claude/claude_mcp_servers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "claude/claude_session_lifecycle.h"
#include "claude/claude_session_start.h"
#include "claude/claude_tools_fixture.h"
#include "claude/mcp_session_texts.h"
#include "platform/headless_shell.h"

namespace vellumark::claude {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::kNotRunning;
using Servers = std::vector<McpServerStatus>;
using Listing = std::expected<Servers, std::string>;
using Outcome = std::expected<void, std::string>;

const std::string kInvalidList = "Claude returned an invalid MCP server list";
const std::string kInvalidName = "Claude returned an invalid MCP server name";
const std::string kUnfamiliarState = "Claude returned an unfamiliar MCP connection state";
const std::string kDuplicates = "Claude returned duplicate MCP server names";
const std::string kPermissionServer = "Vellumark's permission server cannot be changed here.";
const nlohmann::json kStatusRequest = {{"subtype", "mcp_status"}};

nlohmann::json server(const std::string& name, const std::string& status = "connected") {
  return {{"name", name}, {"status", status}};
}

// The names run from "server-0" to the count less one and are all different, so a long list can
// fail only for its length and not for duplicates.
nlohmann::json servers(std::size_t count) {
  nlohmann::json list = nlohmann::json::array();
  for (std::size_t index = 0; index < count; ++index) {
    list.push_back(server("server-" + std::to_string(index)));
  }
  return list;
}

// The reader takes the whole reply body, so the value is wrapped as its "mcpServers" member. The
// value may be of any JSON type, which lets a case pass something that is not an array.
Listing read(const nlohmann::json& servers_member) {
  return read_mcp_server_list(
      nlohmann::ordered_json(nlohmann::json{{"mcpServers", servers_member}}));
}

// The "mcp_status" answer Claude Code gives for these servers.
nlohmann::json status_answer(const nlohmann::json& listed) {
  // The outer object is the reply with its subtype; the inner "response" is the body that reaches
  // the list reader.
  return {{"subtype", "success"}, {"response", {{"mcpServers", listed}}}};
}

TEST(McpServerList, AnAnswerIsCheckedWhole) {
  struct Case {
    const char* title;
    nlohmann::json listed;
    Listing expected;
  };
  // The last letter is written as its two UTF-8 bytes, C3 A9. It must be accepted even though both
  // bytes lie outside ASCII.
  const std::string accented = "caf\xc3\xa9";
  // Entries are checked in order, each one's name before its state, and the first fault decides
  // the message. So an empty name with an unknown state reports the name, and "db" with state
  // "gone" is reported before the second "github" is reached. The permission server is left out of
  // the result but still counts as a duplicate when listed twice. Name length is measured in
  // bytes, 1,024 being the last that fits, and control characters are refused, including U+0085,
  // which takes two bytes.
  const std::vector<Case> cases{
      {"names untrimmed, in order, other fields ignored",
       nlohmann::json::array({server(" github "),
                              {{"name", "db"}, {"status", "needs-auth"}, {"x", 1}},
                              server("a", "pending"),
                              server("b", "failed"),
                              server("c", "disabled")}),
       Servers{{" github ", "connected"},
               {"db", "needs-auth"},
               {"a", "pending"},
               {"b", "failed"},
               {"c", "disabled"}}},
      {"the permission server is left out",
       nlohmann::json::array({server("vellumark_permission"), server("github")}),
       Servers{{"github", "connected"}}},
      {"only the permission server", nlohmann::json::array({server("vellumark_permission")}),
       Servers{}},
      {"an accented name", nlohmann::json::array({server(accented)}),
       Servers{{accented, "connected"}}},
      {"a name of 1,024 bytes", nlohmann::json::array({server(std::string(1024, 'n'))}),
       Servers{{std::string(1024, 'n'), "connected"}}},
      {"a name of 1,025 bytes", nlohmann::json::array({server(std::string(1025, 'n'))}),
       std::unexpected(kInvalidName)},
      {"a blank name", nlohmann::json::array({server(" \t ")}), std::unexpected(kInvalidName)},
      {"a tab", nlohmann::json::array({server("git\thub")}), std::unexpected(kInvalidName)},
      {"U+0085", nlohmann::json::array({server("git\xc2\x85hub")}), std::unexpected(kInvalidName)},
      {"DEL", nlohmann::json::array({server("git\x7fhub")}), std::unexpected(kInvalidName)},
      {"no name", nlohmann::json::array({{{"status", "connected"}}}),
       std::unexpected(kInvalidName)},
      {"a name that is no text", nlohmann::json::array({{{"name", 5}, {"status", "connected"}}}),
       std::unexpected(kInvalidName)},
      {"a state in another case", nlohmann::json::array({server("github", "Connected")}),
       std::unexpected(kUnfamiliarState)},
      {"no state", nlohmann::json::array({{{"name", "github"}}}),
       std::unexpected(kUnfamiliarState)},
      {"the name is checked before the state", nlohmann::json::array({server("", "unknown")}),
       std::unexpected(kInvalidName)},
      {"two permission servers",
       nlohmann::json::array({server("vellumark_permission"), server("vellumark_permission")}),
       std::unexpected(kDuplicates)},
      {"the first fault ends the listing",
       nlohmann::json::array({server("github"), server("db", "gone"), server("github")}),
       std::unexpected(kUnfamiliarState)},
      {"1,000 servers", servers(1000), Servers(1000)},
      {"1,001 servers", servers(1001), std::unexpected(kInvalidList)},
      {"not an array", nlohmann::json::object(), std::unexpected(kInvalidList)},
  };
  for (const Case& c : cases) {
    Listing listed = read(c.listed);
    // Servers(1000) holds blank entries and only marks the case as a success, so the real list is
    // checked by its size and last entry. The title is made a std::string because comparing two
    // char pointers would compare addresses.
    if (c.title == std::string("1,000 servers")) {
      ASSERT_TRUE(listed) << listed.error();
      EXPECT_EQ(listed->size(), 1000U);
      EXPECT_EQ(listed->back(), (McpServerStatus{"server-999", "connected"}));
      continue;
    }
    EXPECT_EQ(listed, c.expected) << c.title;
  }
  // A body without the member gets the same message as one whose member is not an array.
  EXPECT_EQ(read_mcp_server_list(nlohmann::ordered_json::object()), std::unexpected(kInvalidList));
}

// A running session of the stand-in Claude Code whose MCP answers the test cans.
class ClaudeMcpServers : public testing::ClaudeToolsTest {
 protected:
  // This destructor runs before the members and the base fixture are destroyed, so the sessions
  // end while the registry, the shell and the scripted program still exist.
  ~ClaudeMcpServers() override { stop_all_claude_sessions(*registry_); }

  // The answers must be in place before the process starts, and the session's working folder has
  // to exist by then.
  void start(const testing::ClaudeScenario& scenario) {
    claude_.script(scenario);
    fs::create_directories(work_);
    auto started = start_claude_code_session(
        *registry_, shell_,
        {"panel-1", work_.string(), std::nullopt, false, "manual", claude_.program().string()});
    ASSERT_TRUE(started) << started.error();
  }

  // The control requests the stand-in received, get_usage left out.
  std::vector<nlohmann::json> mcp_requests() const {
    // With no recorded run the list is empty, which reads the same as a run that got no MCP
    // request. get_usage is skipped because it is not sent by the calls under test, and would
    // upset the exact comparisons.
    std::vector<nlohmann::json> requests;
    auto run = claude_.last_run();
    if (!run) return requests;
    for (const nlohmann::json& event : run->events_named("control")) {
      if (event["subtype"] != "get_usage") requests.push_back(event["request"]);
    }
    return requests;
  }

  // Filters by capability alone and not by executable, so the tests that expect exactly one record
  // rely on none being there from another test.
  std::vector<ToolCapabilityRecord> evidence(const std::string& capability) const {
    std::vector<ToolCapabilityRecord> found;
    for (ToolCapabilityRecord& record : tool_capability_records()) {
      if (record.capability == capability) found.push_back(std::move(record));
    }
    return found;
  }

  fs::path work_ = home_ / "work";
  std::shared_ptr<platform::HeadlessShell> shell_ =
      std::make_shared<platform::HeadlessShell>("/tmp", "/tmp");
  SharedClaudeSessionRegistry registry_ = new_claude_session_registry();
};

TEST_F(ClaudeMcpServers, AThousandServersAreListedAndTheListingLeavesEvidence) {
  // 1,000 servers is the largest list accepted, and here it travels through a real process and its
  // output line, not just through the reader.
  start(testing::ClaudeScenario().control("mcp_status", status_answer(servers(1000))));
  Listing listed = query_claude_mcp_status(*registry_, "panel-1");
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->size(), 1000U);
  EXPECT_EQ(listed->front(), (McpServerStatus{"server-0", "connected"}));
  EXPECT_EQ(mcp_requests(), std::vector<nlohmann::json>(1, kStatusRequest));
  auto kept = evidence("claude_mcp_status");
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(kept[0].executable, claude_.program().string());
  // The record is written as "supported" only for a list that could be read; the same exchange
  // with a faulty list gives another status.
  EXPECT_EQ(kept[0].status, "supported");
  EXPECT_EQ(kept[0].evidence, "Claude returned MCP server names and connection states.");
}

TEST_F(ClaudeMcpServers, AThousandAndOneServersAreRefusedAndLeaveItUnverified) {
  start(testing::ClaudeScenario().control("mcp_status", status_answer(servers(1001))));
  EXPECT_EQ(query_claude_mcp_status(*registry_, "panel-1"), std::unexpected(kInvalidList));
  auto kept = evidence("claude_mcp_status");
  ASSERT_EQ(kept.size(), 1U);
  // The child did answer the request, so the capability is not "unsupported". One server too many
  // only means that the answer could not be confirmed as a usable list.
  EXPECT_EQ(kept[0].status, "unverified");
  EXPECT_EQ(kept[0].evidence, "Claude returned an unfamiliar MCP status response.");
}

TEST_F(ClaudeMcpServers, RefusalsBeforeAnyRequestIsWritten) {
  // The scripted list is valid and contains "github", so none of the refusals below can be blamed
  // on the listing.
  start(testing::ClaudeScenario().control(
      "mcp_status",
      status_answer(nlohmann::json::array({server("vellumark_permission"), server("github")}))));
  struct Case {
    std::string session;
    std::string name;
    std::string action;
    std::string message;
  };
  // The permission server is refused first, before the action or the session is looked at:
  // "Enable" and the session "gone" both still give its message. Actions are compared exactly, so
  // "Enable" with a capital is unknown for "github", as is an empty action.
  const std::vector<Case> cases{
      {"panel-1", "vellumark_permission", "enable", kPermissionServer},
      {"panel-1", "vellumark_permission", "disable", kPermissionServer},
      {"panel-1", "vellumark_permission", "Enable", kPermissionServer},
      {"gone", "vellumark_permission", "enable", kPermissionServer},
      {"panel-1", "github", "Enable", "Unknown MCP action"},
      {"panel-1", "github", "restart", "Unknown MCP action"},
      {"panel-1", "github", "", "Unknown MCP action"},
      {"gone", "github", "enable", kNotRunning},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(manage_claude_mcp_server_action(*registry_, c.session, c.name, c.action),
              std::unexpected(c.message))
        << c.name << " " << c.action;
  }
  EXPECT_EQ(query_claude_mcp_status(*registry_, "gone"), std::unexpected(kNotRunning));
  // Every refusal above was settled without the child: it has no request on record.
  EXPECT_TRUE(mcp_requests().empty());
  EXPECT_TRUE(evidence("claude_mcp_status").empty()) << "no answer, no evidence";
}

TEST_F(ClaudeMcpServers, AChangeListsFreshlyAndThenSendsItsRequest) {
  nlohmann::json before = nlohmann::json::array({server("github", "failed"), server("db")});
  nlohmann::json after = nlohmann::json::array({server("github"), server("db", "disabled")});
  start(testing::ClaudeScenario()
            .controls("mcp_status",
                      {status_answer(before), status_answer(before), status_answer(after)})
            .control("mcp_reconnect", {{"subtype", "success"}})
            .control("mcp_toggle", {{"subtype", "success"}, {"response", {{"ok", true}}}}));
  EXPECT_EQ(manage_claude_mcp_server_action(*registry_, "panel-1", "github", "reconnect"),
            Outcome());
  EXPECT_EQ(manage_claude_mcp_server_action(*registry_, "panel-1", "db", "disable"), Outcome());
  EXPECT_EQ(query_claude_mcp_status(*registry_, "panel-1"),
            (Servers{{"github", "connected"}, {"db", "disabled"}}));
  const nlohmann::json reconnect = {{"subtype", "mcp_reconnect"}, {"serverName", "github"}};
  // Disabling is a toggle with "enabled" set to false, while reconnecting has a subtype of its own
  // and needs only the name.
  const nlohmann::json disable = {
      {"subtype", "mcp_toggle"}, {"serverName", "db"}, {"enabled", false}};
  // Five requests in strict order: each change is preceded by a listing, and the closing query
  // adds one more.
  EXPECT_EQ(mcp_requests(), (std::vector<nlohmann::json>{kStatusRequest, reconnect, kStatusRequest,
                                                         disable, kStatusRequest}));
  // The line itself: compact, members in name order, an id of the process-wide numbering.
  auto run = claude_.last_run();
  ASSERT_TRUE(run);
  // The number in the id depends on what ran earlier in the process, so the line is compared on
  // both sides of it.
  EXPECT_TRUE(std::ranges::any_of(run->stdin_lines, [](const std::string& line) {
    return line.starts_with(R"({"request":{"enabled":false,"serverName":"db",)"
                            R"("subtype":"mcp_toggle"},"request_id":"vellumark-mcp-)") &&
           line.ends_with(R"(","type":"control_request"})");
  }));
  // The successful change is what leaves this record; the listing before it is recorded under its
  // own capability.
  auto toggled = evidence("claude_mcp_toggle");
  ASSERT_EQ(toggled.size(), 1U);
  EXPECT_EQ(toggled[0].status, "supported");
  EXPECT_EQ(evidence("claude_mcp_reconnect").size(), 1U);
}

TEST_F(ClaudeMcpServers, AServerThatLeftIsRefusedAfterTheFreshListing) {
  start(testing::ClaudeScenario().control("mcp_status",
                                          status_answer(nlohmann::json::array({server("db")}))));
  // The name and action are valid, so the refusal can only come after the list has arrived without
  // "github".
  EXPECT_EQ(manage_claude_mcp_server_action(*registry_, "panel-1", "github", "enable"),
            std::unexpected("This MCP server is no longer in the session. Refresh the list."));
  // The listing is the sole request, so no change was sent for a server that is gone.
  EXPECT_EQ(mcp_requests(), std::vector<nlohmann::json>(1, kStatusRequest));
}

TEST_F(ClaudeMcpServers, AFaultyListingStopsAChange) {
  // A change request carries only the server's name, so two servers called "db" could not be told
  // apart. The listing's fault becomes the result of the action, even though "db" is in the list.
  start(testing::ClaudeScenario().control(
      "mcp_status", status_answer(nlohmann::json::array({server("db"), server("db")}))));
  EXPECT_EQ(manage_claude_mcp_server_action(*registry_, "panel-1", "db", "enable"),
            std::unexpected(kDuplicates));
  EXPECT_EQ(mcp_requests(), std::vector<nlohmann::json>(1, kStatusRequest));
}

TEST_F(ClaudeMcpServers, ARejectedChangeIsTheCommandsMessage) {
  start(testing::ClaudeScenario()
            .control("mcp_status", status_answer(nlohmann::json::array({server("db")})))
            .control("mcp_toggle", {{"subtype", "error"}, {"error", "Server db is busy"}}));
  // The child's error text reaches the caller as it is, without a prefix.
  EXPECT_EQ(manage_claude_mcp_server_action(*registry_, "panel-1", "db", "enable"),
            std::unexpected("Server db is busy"));
  auto toggled = evidence("claude_mcp_toggle");
  ASSERT_EQ(toggled.size(), 1U);
  // A busy server says nothing against the capability itself, so the record is "unverified" and
  // not the "unsupported" that an unknown subtype gives.
  EXPECT_EQ(toggled[0].status, "unverified");
}

}  // namespace
}  // namespace vellumark::claude
