// The Claude composer tried as a new user would, in the real window, with a scripted stand-in
// Claude Code and a recording desktop terminal on the search path: an image dropped on the
// composer is saved, previewed and sent as an attachment line; "/" lists the home folder's
// skills after "/mcp"; "/mcp reconnect" reconnects a server of the session; "/plugin install"
// runs Claude Code's plugin CLI and shows its output without sending anything to Claude; an
// authentication failure offers "Sign in in Terminal", which opens the terminal on Claude
// Code's sign-in. In both themes.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agent_journey_steps.h"
#include "support/stand_in_claude.h"
#include "support/stand_in_terminal.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace steps = testing::claude_steps;
using testing::ClaudeRun;
using testing::ClaudeScenario;
using testing::RecordingTerminal;
using testing::ScriptedClaude;

// The session id that the four scenarios below report. Each test has its own scripted Claude, so
// sharing one id causes no clash.
const std::string kComposerConversation = "0b6f2d4e-3c1a-4e8b-9d27-6a5c1f8e2b40";

// The page helpers of a Claude tab's composer.
std::string composer_page(const std::string& body) {
  // The helpers are put in front of the body in the same scope, so a body calls them directly but
  // must not declare a const of the same name, such as menuRows. idle asks for the composer as
  // well as for the missing stop button, because a page that has not drawn the view yet has no
  // stop button either.
  return page(composer_helpers(".claude-view") + R"JS(
    const idle = () => composer() && !stopButton();
    const menuRows = () => all(".claude-view .slash-menu-item").map((row) => ({
      name: row.querySelector(".slash-menu-name").textContent,
      group: row.querySelector(".slash-menu-group").textContent,
      description: row.querySelector(".slash-menu-description")?.textContent ?? "",
    }));
    const activities = () => all(".claude-view .conversation-activity");
    const userTexts = () => all(".claude-view .conversation-message.is-user .conversation-user-text")
      .map((node) => node.textContent);
  )JS" + body);
}

class ClaudeComposerJourney : public AgentTabJourney {
 protected:
  ClaudeComposerJourney() {
    head_ = commit_file(repository_, "notes.txt", "line one\n", "Add notes", 1);
  }

  // Members are destroyed after this body and before the base class, so the window has to close
  // here. Left to the base, it would outlive claude_ and terminal_, whose programs it may still be
  // using.
  ~ClaudeComposerJourney() override { close_window(); }

  // The window on the repository with a Claude tab chosen in the agent column, its composer
  // ready.
  void open_claude_tab(const std::string& name) {
    // The tests call script() before this, so Claude has its scenario by the time the tab can
    // start it. The callback lets the shared opening steps run their scripts with the helpers of
    // composer_page.
    open_agent_tab(name, stand_ins_environment(claude_, terminal_), "claude", "Claude",
                   [&](const std::string& body) { return in_composer(body); });
  }

  // The tests here keep the 60 s default. The waits inside their scripts carry limits of their
  // own, 30 s at the longest, with a label for what was awaited.
  Json in_composer(const std::string& body, std::chrono::milliseconds timeout = 60s) {
    return in_page_of(composer_page, body, timeout);
  }

  // GoogleTest builds a new fixture for each test, so the recorded runs and terminal calls start
  // from nothing and can be counted exactly.
  ScriptedClaude claude_;
  RecordingTerminal terminal_;
};

TEST_F(ClaudeComposerJourney, SlashListsSkillsAndADroppedImageGoesWithTheMessage) {
  // Written before the window opens, so the skill is there whenever the menu looks for it. The
  // name becomes the row "/fixture-digest" and the description its text.
  write_fixture_file(home_.path() / ".claude" / "skills" / "fixture-digest" / "SKILL.md",
                     "---\nname: fixture-digest\ndescription: Summarise the fixture\n---\n"
                     "Write the digest.\n");
  claude_.script(ClaudeScenario()
                     .session_id(kComposerConversation)
                     .turn({steps::reply("I see a blue square.")}));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("claude-composer-slash-image"));

  // Waits for the skill rather than for any row, as "/mcp" alone could be listed first. The rows
  // are copied before the filter is typed, because menuRows reads the page as it is at the time of
  // the call.
  Json menu = in_composer(R"JS(
    await typeIn(composer(), "/");
    await wait(() => menuRows().some((row) => row.name === "/fixture-digest"), 20000, "the skill in the menu");
    const rows = menuRows();
    fill(composer(), "/fixture");
    await wait(() => menuRows().length === 1, 5000, "the filtered menu");
    return { first: rows[0], skill: rows.find((row) => row.name === "/fixture-digest"), filtered: menuRows() };
  )JS");
  // Compares the whole row, including the typographic apostrophe in "session’s"; a plain one would
  // not match.
  EXPECT_EQ(menu["first"],
            Json({{"name", "/mcp"},
                  {"group", "Commands"},
                  {"description", "Reconnect and manage this session’s MCP servers"}}))
      << menu.dump();
  EXPECT_EQ(menu["skill"], Json({{"name", "/fixture-digest"},
                                 {"group", "Skills"},
                                 {"description", "Summarise the fixture"}}));
  EXPECT_EQ(menu["filtered"].size(), 1u) << menu.dump();
  screenshots("claude-composer-slash-menu");

  // An image drawn in the page and dropped on the composer as a file.
  Json dropped = in_composer(R"JS(
    key(composer(), "Escape");
    fill(composer(), "");
    const canvas = document.createElement("canvas");
    canvas.width = 64;
    canvas.height = 64;
    const context = canvas.getContext("2d");
    context.fillStyle = "#2f6fdf";
    context.fillRect(0, 0, 64, 64);
    const blob = await new Promise((done) => canvas.toBlob(done, "image/png"));
    const transfer = new DataTransfer();
    transfer.items.add(new File([blob], "square.png", { type: "image/png" }));
    const target = el(".claude-view .claude-composer");
    target.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: transfer }));
    target.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: transfer }));
    const preview = await wait(() => el(".claude-view .composer-attachments img"), 20000, "the preview");
    await wait(() => preview.complete && preview.naturalWidth === 64, 10000, "the preview's image");
    return {
      path: preview.alt,
      remove: el(".claude-view .composer-attachment-remove")?.getAttribute("aria-label") ?? null,
      sendable: !sendButton().disabled,
    };
  )JS");
  // The preview's alt text carries the path of the stored image, which lets the test look for it
  // on disk. The script has also waited for a natural width of 64, the canvas's own, so the
  // picture was decoded and is not merely an empty img element.
  const std::string stored = dropped["path"].get<std::string>();
  EXPECT_NE(stored.find("agent-attachments"), std::string::npos) << dropped.dump();
  // The dropped File was made from bytes in the page and had no path, so a regular file here means
  // the image was written out.
  EXPECT_TRUE(fs::is_regular_file(stored)) << stored;
  EXPECT_EQ(dropped["remove"], "Remove image");
  // The draft was emptied before the drop, so only the image can have enabled the button.
  EXPECT_EQ(dropped["sendable"], true) << "an image alone may be sent";
  screenshots("claude-composer-image");

  // The reply can show before the turn is over, so the script waits for idle as well before it
  // counts what is left in the composer.
  Json sent = in_composer(R"JS(
    await say("what is in the picture?");
    await wait(() => el(".claude-view .conversation-message.is-assistant"), 30000, "the reply");
    await wait(idle, 20000, "the end of the turn");
    const thumb = await wait(() => el(".claude-view .conversation-message.is-user .conversation-images img"), 20000, "the sent thumbnail");
    return { user: userTexts(), thumb: thumb.alt, left: all(".claude-view .composer-attachments img").length };
  )JS");
  // The conversation shows only the typed text. The attachment line is added to what Claude
  // receives, which the last check of this test covers.
  EXPECT_EQ(sent["user"], Json::array({"what is in the picture?"})) << sent.dump();
  EXPECT_EQ(sent["thumb"], stored);
  EXPECT_EQ(sent["left"], 0) << "sending clears the attachments";

  auto message = claude_.wait_for_event("user_message", 30s);
  ASSERT_TRUE(message.has_value());
  // The typed text, an empty line, then one bracketed line with the same path that the preview and
  // the thumbnail carry.
  EXPECT_EQ((*message)["text"], "what is in the picture?\n\n[Attached image: " + stored + "]");
}

TEST_F(ClaudeComposerJourney, McpReconnectsAServerOfTheSession) {
  // Builds the answer to a status request. Only github's state varies; docs is connected in both
  // listings, so a change in the card can only come from github.
  auto listing = [](const std::string& github) {
    return Json{{"subtype", "success"},
                {"response",
                 {{"mcpServers", Json::array({{{"name", "github"}, {"status", github}},
                                              {{"name", "docs"}, {"status", "connected"}}})}}}};
  };
  // The two listings are given in order: github failed, then connected. The card can therefore
  // show "github — Connected" only after the status has been asked for again.
  claude_.script(ClaudeScenario()
                     .session_id(kComposerConversation)
                     .controls("mcp_status", {listing("failed"), listing("connected")})
                     .control("mcp_reconnect", {{"subtype", "success"}}));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("claude-composer-mcp"));

  // The card appears before the reconnect is done, so the script waits in turn for the card, the
  // notice and github's new state. Reading the options any earlier could catch the first listing.
  Json card = in_composer(R"JS(
    await say("/mcp reconnect github");
    const card = await wait(() => el(".claude-view .claude-mcp-card"), 20000, "the MCP servers card");
    const notice = "Reconnection requested. Current server states are shown below.";
    await wait(() => [...card.querySelectorAll(".claude-card-status")].some((node) => node.textContent === notice), 30000, "the notice");
    await wait(() => [...card.querySelectorAll("option")].some((node) => node.textContent === "github — Connected"), 30000, "the new state");
    return {
      title: card.querySelector(".claude-card-title").textContent,
      options: [...card.querySelectorAll("option")].map((node) => node.textContent),
      selected: card.querySelector("select").value,
      draft: composer().value,
      user: userTexts(),
    };
  )JS");
  EXPECT_EQ(card["title"], "MCP servers");
  EXPECT_EQ(card["options"],
            Json::array({"Choose a server", "github — Connected", "docs — Connected"}))
      << card.dump();
  // The value of the option is the bare server name, while its text adds the state, "github —
  // Connected".
  EXPECT_EQ(card["selected"], "github");
  EXPECT_EQ(card["draft"], "");
  EXPECT_EQ(card["user"], Json::array()) << "the command is no message to Claude";
  screenshots("claude-composer-mcp");

  // While "/mcp " is typed the menu completes the servers of the session.
  Json completions = in_composer(R"JS(
    fill(composer(), "/mcp reconnect ");
    await wait(() => menuRows().length > 0, 20000, "the completions");
    return menuRows().map((row) => row.name);
  )JS");
  // Each completion is the whole command, in the order in which the listing names the servers.
  EXPECT_EQ(completions, Json::array({"/mcp reconnect github", "/mcp reconnect docs"}));

  std::vector<ClaudeRun> runs = claude_.conversation_runs();
  // A single run shows that the reconnect went to the running session and did not restart Claude.
  ASSERT_EQ(runs.size(), 1u);
  std::vector<Json> reconnects;
  // Other control requests, such as mcp_status, are logged under the same event name, so the
  // subtype picks out the reconnects.
  for (const Json& event : runs[0].events_named("control")) {
    if (event["subtype"] == "mcp_reconnect") reconnects.push_back(event["request"]);
  }
  // Json::object makes clear that the two pairs form one object; bare braces inside the vector's
  // own could be read as separate elements.
  const std::vector<Json> expected = {
      Json::object({{"subtype", "mcp_reconnect"}, {"serverName", "github"}})};
  EXPECT_EQ(reconnects, expected);
  EXPECT_TRUE(runs[0].events_named("user_message").empty());
}

TEST_F(ClaudeComposerJourney, PluginInstallShowsItsOutputAndNeverReachesClaude) {
  claude_.script(ClaudeScenario()
                     .session_id(kComposerConversation)
                     .plugin("Installing plugin \"formatter@tools\"...\n"
                             "✔ Successfully installed plugin: formatter@tools\n",
                             "", 0));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("claude-composer-plugin"));

  // The card is found by its text, then watched until the success line is in it, since it may
  // appear before the command has printed anything.
  Json card = in_composer(R"JS(
    await say("/plugin install formatter@tools");
    const card = await wait(() => activities().find((node) => node.textContent.includes("Plugin command")), 20000, "the Plugin command card");
    await wait(() => card.textContent.includes("Successfully installed plugin"), 30000, "the plugin's output");
    return { text: card.textContent, user: userTexts(), draft: composer().value };
  )JS");
  const std::string text = card["text"].get<std::string>();
  // The card names the command as it would be run in a shell, "claude plugin install …", not the
  // "/plugin install …" that was typed.
  EXPECT_NE(text.find("claude plugin install formatter@tools"), std::string::npos) << text;
  EXPECT_NE(text.find("✔ Successfully installed plugin: formatter@tools"), std::string::npos)
      << text;
  EXPECT_EQ(card["user"], Json::array());
  EXPECT_EQ(card["draft"], "");
  screenshots("claude-composer-plugin");

  // Matches on the arguments after the program's name. The working folder matters too: the command
  // has to run in the repository the tab belongs to.
  auto call = claude_.wait_for_call({"plugin", "install", "formatter@tools"}, 30s);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->cwd, repository_);
  // No number of runs is required here; what counts is that no conversation, however many were
  // started, got a user message.
  for (const ClaudeRun& run : claude_.conversation_runs()) {
    EXPECT_TRUE(run.events_named("user_message").empty()) << "the agent received the command";
  }
}

TEST_F(ClaudeComposerJourney, SignInOpensTheTerminalOnClaudesLogin) {
  // The turn is a lone result that carries the failure, without any assistant message before it.
  claude_.script(ClaudeScenario()
                     .session_id(kComposerConversation)
                     .turn({steps::result(
                         "Failed to authenticate. API Error: 401 OAuth session expired", true)}));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("claude-composer-sign-in"));

  Json card = in_composer(R"JS(
    await say("hello");
    const card = await wait(() => el(".claude-view .claude-sign-in"), 30000, "the sign-in card");
    await wait(idle, 20000, "the end of the turn");
    return {
      title: card.querySelector(".claude-card-title").textContent,
      error: card.querySelector(".claude-card-error").textContent,
      folded: !card.querySelector(".claude-card-details").open,
      note: [...card.querySelectorAll(".claude-card-status")].map((node) => node.textContent),
      buttons: [...card.querySelectorAll("button")].map((node) => node.textContent),
      line: el(".claude-view .conversation-error")?.textContent ?? null,
    };
  )JS");
  EXPECT_EQ(card["title"], "Claude needs you to sign in again");
  // Claude Code's own words wait under Details; the title says what happened.
  EXPECT_EQ(card["error"], "Failed to authenticate. API Error: 401 OAuth session expired");
  EXPECT_EQ(card["folded"], true);
  EXPECT_EQ(card["note"], Json::array({"Complete claude /login in your system terminal, then "
                                       "retry Claude. Vellumark does not receive or store your "
                                       "credentials."}));
  EXPECT_EQ(card["buttons"], Json::array({"Sign in in Terminal", "Retry Claude"}));
  // The script returns null when there is no error line, and that arrives here as a JSON null.
  EXPECT_EQ(card["line"], nullptr) << "the card stands in for the error line";
  screenshots("claude-composer-sign-in");

  // The button is looked up again on each try, so the wait still works if the card is drawn anew.
  // It ends once the button can be clicked again.
  in_composer(R"JS(
    click([...el(".claude-view .claude-sign-in").querySelectorAll("button")].find((node) => node.textContent === "Sign in in Terminal"));
    await wait(() => [...el(".claude-view .claude-sign-in").querySelectorAll("button")].some((node) => node.textContent === "Sign in in Terminal" && !node.disabled), 20000, "the button back");
    return true;
  )JS");
  // The terminal is a separate process, so its call is waited for and not read at once. The size
  // is asserted before the first call is used.
  auto calls = terminal_.wait_for_calls(1, 30s);
  ASSERT_EQ(calls.size(), 1u);
  // The terminal is told to run the very program the tab uses, claude_.program(), with "/login" as
  // its only argument.
  EXPECT_EQ(calls[0].argv, (std::vector<std::string>{"-e", claude_.program().string(), "/login"}));
}

}  // namespace
}  // namespace vellumark::e2e
