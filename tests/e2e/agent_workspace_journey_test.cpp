// The agent column tried as a new user would, in the real window, on a home holding both
// agents' session stores and with a stand-in `claude` and the stand-in Codex app-server on the
// search path: the column
// asks which agent to use, remembers Codex, lists earlier conversations (search, this
// repository only, more), opens one as a tab that resumes it and shows its stored conversation
// with its sub-agent, renames
// and pins the tab, keeps the pin in view in another repository, and after a restart brings back
// the tabs, pin, name and active tab; in both themes.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "action_journey_steps.h"
#include "git_command/git_test_support.h"
#include "journey_steps.h"
#include "support/stand_in_codex.h"
#include "support/temp_dir.h"
#include "window_session.h"
// X11 last: its macros (None, Bool) would break the headers above.
#include "fake_keyboard.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::write_script;

// The Codex conversation the journey follows, its sub-agent, and a Claude one beside them.
const std::string kFollowed = "019b2a3c-1111-7222-8333-444455556666";
// Ties to kFollowed through the parent_thread_id in its own rollout file; nothing in the followed
// conversation's file names it.
const std::string kChild = "019b2a3c-aaaa-7bbb-8ccc-ddddeeeeffff";
// Serves as the session file's name, as the folder holding its sub-agents and as the sessionId
// inside the records. The three have to agree for the files to belong together.
const std::string kClaude = "5f0c9a2e-7d41-4b8e-9c3a-2e6f1d8b4a70";
// Enough further conversations of the repository that the list needs a second page.
constexpr int kMoreConversations = 22;

// Opens a Codex rollout file with one JSON line. The id has to match the one in the file name, and
// cwd is what places a conversation in alpha or beta, so the repository filter depends on it.
// dump() without an indent keeps the record on one line, as the .jsonl format needs.
std::string codex_meta(const std::string& id, const fs::path& cwd) {
  return nlohmann::json{{"type", "session_meta"},
                        {"timestamp", "2026-12-16T09:00:00Z"},
                        {"payload", {{"id", id}, {"cwd", cwd.string()}}}}
             .dump() +
         "\n";
}

// Builds one line of a conversation. The additional braces around the content make it an array
// holding a single object, not the object itself. Callers give rising timestamps, because the
// transcript is later compared in order.
std::string codex_message(const std::string& role, const std::string& text,
                          const std::string& timestamp) {
  // The content type follows the role: "user" gives input_text, and another role, such as
  // "assistant", gives output_text.
  const char* kind = role == "user" ? "input_text" : "output_text";
  return nlohmann::json{{"type", "response_item"},
                        {"timestamp", timestamp},
                        {"payload",
                         {{"type", "message"},
                          {"role", role},
                          {"content", {{{"type", kind}, {"text", text}}}}}}}
             .dump() +
         "\n";
}

// A command the agent ran, and its output under the same call id.
std::string codex_command(const std::string& call_id, const std::string& command,
                          const std::string& output, const std::string& timestamp) {
  // The input is the text of a call, not a JSON object. "make test" becomes
  // tools.exec_command({"cmd":"make test"}), and dumping the argument as JSON escapes quotes or
  // backslashes in the command.
  const std::string input = "tools.exec_command(" + nlohmann::json{{"cmd", command}}.dump() + ")";
  // Two records are returned, the call first and then its output. The shared call_id is the link
  // that lets the page join them, and the journey later expects one card, not two.
  return nlohmann::json{{"type", "response_item"},
                        {"timestamp", timestamp},
                        {"payload",
                         {{"type", "custom_tool_call"},
                          {"name", "exec"},
                          {"call_id", call_id},
                          {"input", input},
                          {"status", "completed"}}}}
             .dump() +
         "\n" +
         nlohmann::json{
             {"type", "response_item"},
             {"timestamp", timestamp},
             {"payload",
              {{"type", "custom_tool_call_output"}, {"call_id", call_id}, {"output", output}}}}
             .dump() +
         "\n";
}

// Writes one line of the Claude conversation. The session id is fixed to kClaude, so this helper
// serves that one session; cwd should be the same folder that claude_project_folder turns into the
// directory name.
std::string claude_record(const std::string& role, const std::string& text, const fs::path& cwd,
                          const std::string& timestamp) {
  // Here the content is a plain string, unlike the array of typed parts in a Codex message.
  return nlohmann::json{{"type", role},
                        {"cwd", cwd.string()},
                        {"sessionId", kClaude},
                        {"timestamp", timestamp},
                        {"message", {{"role", role}, {"content", text}}}}
             .dump() +
         "\n";
}

// Claude Code files a project's sessions under the working folder with every character that
// is not a letter or digit written as "-".
std::string claude_project_folder(const fs::path& cwd) {
  // For example, /tmp/run_1/alpha becomes -tmp-run-1-alpha: slashes and the underscore are
  // replaced alike, and the leading slash leaves a leading dash. The length does not change.
  std::string name = cwd.string();
  for (char& c : name) {
    // std::isalnum is undefined for negative values other than EOF, and a plain char can be
    // negative for bytes outside ASCII, hence the cast.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  }
  return name;
}

class AgentWorkspaceJourney : public ::testing::Test {
 protected:
  // The order matters here: the repository paths are set first, because the session records below
  // store them as their working folder, and the Claude project folder is named after alpha's path.
  AgentWorkspaceJourney() {
    alpha_ = place_.path() / "alpha";
    beta_ = place_.path() / "beta";
    // Each repository gets one commit with its own file and message. The returned commit ids are
    // kept because open_repository is given the one that belongs to the repository it opens.
    init_fixture_repository(alpha_);
    alpha_head_ = commit_file(alpha_, "a.txt", "First commit", 1);
    init_fixture_repository(beta_);
    beta_head_ = commit_file(beta_, "b.txt", "Second commit", 1);

    // The folder has to exist before the script is written into it.
    fs::create_directories(bin());
    // Answers --version with a version line and ends successfully without output for other
    // arguments. That is enough for Claude to be offered as a choice; the journey never starts a
    // Claude conversation.
    write_script(
        bin() / "claude",
        "if [ \"$1\" = --version ]; then echo '2.0.1 (Claude Code)'; exit 0; fi\nexit 0\n");
    codex_.script(testing::CodexScenario().version("codex-cli 1.0.0"));

    // Codex: the followed conversation and its sub-agent, further ones of alpha, one of beta.
    const fs::path day = codex_home() / "sessions" / "2026" / "12" / "16";
    // The file name carries a time and the conversation id, and the same id goes into the
    // session_meta line below.
    followed_file_ = day / ("rollout-2026-12-16T09-00-00-" + kFollowed + ".jsonl");
    // The records run from 09:00:01 to 09:00:03, and the sub-agent's report follows at 09:00:04.
    // The transcript check relies on this order: question, answer, then report, with the command
    // shown as a card instead of text.
    write_fixture_file(
        followed_file_,
        codex_meta(kFollowed, alpha_) +
            codex_message("user", "Refactor the parser", "2026-12-16T09:00:01Z") +
            codex_message("assistant", "I will split the tokenizer out first.",
                          "2026-12-16T09:00:02Z") +
            codex_command("call-1", "make test", "12 tests passed", "2026-12-16T09:00:03Z"));
    // The sub-agent has a file of its own, linked to its parent by parent_thread_id. It has no cwd
    // and must not be listed as a conversation, or the counts below would be one too high. Its
    // agent_path "agents/code-review_bot" is expected to appear as "code review bot": the last
    // path part, with dash and underscore shown as spaces.
    write_fixture_file(
        day / ("rollout-2026-12-16T09-00-03-" + kChild + ".jsonl"),
        nlohmann::json{
            {"type", "session_meta"},
            {"payload",
             {{"id", kChild},
              {"parent_thread_id", kFollowed},
              {"source",
               {{"subagent", {{"thread_spawn", {{"agent_path", "agents/code-review_bot"}}}}}}}}}}
                .dump() +
            "\n" +
            codex_message("assistant", "The tokenizer split looks safe.", "2026-12-16T09:00:04Z"));
    // Adds ids ending in 000000000000 to 000000000021. With the followed conversation alpha has
    // 23, three more than the first page of 20. Lowering the constant below 20 would leave nothing
    // for the second page.
    for (int i = 0; i < kMoreConversations; ++i) {
      // The id takes 36 characters, 24 of prefix and 12 of padded number, plus the terminating
      // zero, so 40 bytes are enough.
      char id[40];
      std::snprintf(id, sizeof id, "019b2a3c-2222-7333-8444-%012d", i);
      // The text "Routine task" contains neither "Refactor" nor "Beta only", so these
      // conversations stay out of both search results.
      write_fixture_file(
          day / ("rollout-2026-12-16T08-00-00-" + std::string(id) + ".jsonl"),
          codex_meta(id, alpha_) +
              codex_message("user", "Routine task " + std::to_string(i), "2026-12-16T08:00:01Z"));
    }
    // The one conversation with beta as its working folder. It shows that the repository filter
    // hides it and that a search across all repositories finds it.
    write_fixture_file(
        day / "rollout-2026-12-16T07-00-00-019b2a3c-3333-7444-8555-666677778888.jsonl",
        codex_meta("019b2a3c-3333-7444-8555-666677778888", beta_) +
            codex_message("user", "Beta only question", "2026-12-16T07:00:01Z"));

    // Claude: one conversation of alpha with a sub-agent of its own.
    const fs::path project = home_.path() / ".claude" / "projects" / claude_project_folder(alpha_);
    // Also belongs to alpha, but the list of a Codex tab must leave it out: alpha's expected count
    // is 23, and it would be 24 with this one.
    write_fixture_file(
        project / (kClaude + ".jsonl"),
        claude_record("user", "Explain the alpha build", alpha_, "2026-12-16T09:10:00Z") +
            claude_record("assistant", "It runs make.", alpha_, "2026-12-16T09:10:01Z"));
    // Claude keeps a sub-agent's records in a folder named after the parent session, and its
    // sessionId is the parent's; agentId tells the sub-agent apart.
    write_fixture_file(
        project / kClaude / "subagents" / "agent-e1.jsonl",
        nlohmann::json{{"isSidechain", true},
                       {"sessionId", kClaude},
                       {"agentId", "e1f2a3b4c5"},
                       {"type", "assistant"},
                       {"attributionAgent", "Explore"},
                       {"timestamp", "2026-12-16T09:10:02Z"},
                       {"message", {{"role", "assistant"}, {"content", "Found the Makefile."}}}}
                .dump() +
            "\n");
  }

  fs::path bin() const { return place_.path() / "bin"; }
  // Lies outside the usual place in the home folder, so the program finds it through CODEX_HOME.
  fs::path codex_home() const { return home_.path() / "codex-home"; }
  // Both windows are started with this same set, so the restarted program sees the same agents and
  // stores as the first.
  Environment environment() const {
    Environment variables = {
        {"PATH", codex_.bin().string() + ":" + bin().string() + ":/usr/bin:/bin"},
        {"CODEX_HOME", codex_home().string()}};
    // Applied last, so a variable set by the scripted Codex replaces one of the same name above.
    for (const auto& [name, value] : codex_.environment()) variables[name] = value;
    return variables;
  }

  testing::ScriptedCodex codex_;
  testing::TempDir place_;
  testing::TempDir home_;
  fs::path alpha_;
  fs::path beta_;
  // Kept for open_repository, which takes the commit id along with the path.
  std::string alpha_head_;
  std::string beta_head_;
  fs::path followed_file_;
};

// The page helpers of the agent column.
std::string agents_page(const std::string& body) {
  // Puts the helpers in front of the body as one script. They are functions, not stored elements,
  // so each call reads the page as it is now, which wait() needs when it polls. The body shares
  // their scope: declaring a const named tabs or pills there would be a syntax error. settled() is
  // true once neither the button nor the note says that conversations are loading.
  return page(R"JS(
    const column = () => el(".agent-column");
    const choice = () => el(".agent-choice-panel");
    const tabs = () => all(".agent-tab").map((tab) => ({
      label: tab.dataset.agentLabel,
      agent: tab.dataset.agent,
      active: tab.classList.contains("active"),
      pinned: tab.classList.contains("pinned"),
    }));
    const activeTab = () => el(".agent-tab.active");
    const transcriptTexts = () => all(".codex-view .conversation-user-text, .codex-view .conversation-message.is-assistant .conversation-markdown")
      .map((node) => node.textContent.trim());
    // The sub-agents' pills in the conversation itself, and in the roster above it.
    const pills = () => all(".codex-view .conversation-list .subagent-pill").map((node) => node.dataset.subagentLabel);
    const rosterPills = () => all(".codex-view .agent-roster .subagent-pill").map((node) => node.dataset.subagentLabel);
    const toggle = () => el(".agent-toggle");
    const stored = (key) => JSON.parse(localStorage.getItem(key) ?? "null");
    // The earlier conversations of the start surface, by id.
    const conversations = () => all(".earlier-conversation .earlier-conversation-id")
      .map((node) => node.textContent.replace("Session ID: ", "").trim());
    const search = () => el(".earlier-conversations-search");
    const repositoryOnly = () => el(".earlier-conversations-filter");
    const loadMore = () => el(".earlier-conversations-more");
    const settled = () => !byText(".earlier-conversations button", "Loading more conversations…") &&
      !el(".earlier-conversations-note")?.textContent.startsWith("Loading");
  )JS" + body);
}

// Runs a script with the column's helpers and hands back what it returns. The timeout is for the
// whole script, while the wait() calls inside carry their own limits and name the step that
// failed.
Json in_agents(WindowSession& session, const std::string& body,
               std::chrono::milliseconds timeout = 30s) {
  auto result = session.in_page(agents_page(body), timeout);
  // The message after << is evaluated only when the check fails, so error() is not called on a
  // result that holds a value.
  EXPECT_TRUE(result.has_value()) << result.error();
  // A failed script is recorded but does not stop the test; the caller gets an empty Json, and its
  // own comparisons then fail as well.
  return result.value_or(Json());
}

// One long journey in which each step starts from the state the last one left: the chosen agent,
// the open tab, its name and its pin. Steps cannot be reordered or run alone. The inner block
// destroys the first window before the second starts on the same home, so what comes back was read
// from storage.
TEST_F(AgentWorkspaceJourney, ChooseListFollowRenamePinSwitchAndRestore) {
  {
    WindowSession session("agent-workspace", home_.path(), environment());
    resize_window(session, 1440, 900);
    wait_for_main_window(session);
    open_repository(session, alpha_, alpha_head_);

    // Both agents are installed and none is preferred: the column asks.
    Json asked = in_agents(session, R"JS(
      const panel = await wait(choice, 15000, "the agent choice");
      return { title: panel.querySelector(".agent-choice-title").textContent,
               text: panel.querySelector(".agent-choice-text").textContent,
               disclosure: panel.querySelector(".agent-choice-disclosure").textContent,
               buttons: all(".agent-choice-panel button").map((node) => node.textContent.trim()) };
    )JS");
    EXPECT_EQ(asked["title"], "Open an agent session");
    EXPECT_EQ(asked["text"], "Choose which terminal-native agent to resume for this repository.");
    EXPECT_EQ(asked["disclosure"],
              "The agent runs as a local terminal process in this repository. It can read and "
              "change files, run commands, and use tools or credentials available to your shell. "
              "Vellumark sends review context only when you ask it to.");
    // Compared in page order, so a missing, added or moved button fails here.
    EXPECT_EQ(asked["buttons"], Json::array({"Claude", "Codex", "Not now"}));
    screenshot(session, "agent-choice-dark");

    // Codex is chosen and remembered: closing its tab and the column, the next opening goes
    // straight to a Codex tab.
    Json chosen = in_agents(session, R"JS(
      click(byText(".agent-choice-panel button", "Codex"));
      await wait(() => !choice() && tabs().length === 1, 10000, "the Codex tab");
      const first = tabs();
      click(el(".agent-tab.active .agent-tab-close"));
      await wait(() => tabs().length === 0, 5000, "the tab to close");
      click(toggle());
      await wait(() => !column(), 5000, "the column to close");
      click(toggle());
      await wait(() => column() && tabs().length === 1, 5000, "the column again");
      return { first, again: tabs(), choice: !!choice(),
               preferences: stored("vellumark:agent-preferences") };
    )JS");
    EXPECT_EQ(chosen["first"][0]["agent"], "codex");
    EXPECT_EQ(chosen["again"][0]["agent"], "codex");
    EXPECT_EQ(chosen["choice"], false);
    // Searches the whole stored value instead of one key, so the check does not depend on its
    // layout. If nothing was stored the dump is "null", and the check fails.
    EXPECT_NE(chosen["preferences"].dump().find("codex"), std::string::npos) << chosen.dump();

    // Ctrl+Shift+A closes the column, and opens it again with the keyboard in the composer.
    FakeKeyboard keyboard(session.display());
    // Stops the test at once: without a working keyboard, the waits below would merely run out.
    ASSERT_TRUE(keyboard.ready());
    // The keys go to the window's display instead of being dispatched in the page, so the shortcut
    // is tried as a user presses it.
    keyboard.chord({XK_Control_L, XK_Shift_L, XK_a});
    in_agents(session, R"JS(
      await wait(() => !column(), 5000, "the column to close by key");
      return true;
    )JS");
    // Pressed only after the column is seen to be gone; otherwise both presses could fall into the
    // same change and the result would be unclear.
    keyboard.chord({XK_Control_L, XK_Shift_L, XK_a});
    Json keyed = in_agents(session, R"JS(
      await wait(() => column() && document.activeElement?.matches(".agent-column textarea"), 5000, "the composer focused");
      return { label: document.activeElement.getAttribute("aria-label"), pressed: toggle().getAttribute("aria-pressed") };
    )JS");
    // An attribute is text, so the comparison is with the string "true", not a boolean.
    EXPECT_EQ(keyed["pressed"], "true");
    // getAttribute gives null when there is no label. Dumping the value first turns that into a
    // failed search instead of an exception.
    EXPECT_NE(keyed["label"].dump().find("Message"), std::string::npos) << keyed.dump();

    // The earlier conversations of this repository: 20 first, then the rest; all repositories
    // add beta's; a search finds the one conversation that mentions it.
    Json listed = in_agents(session, R"JS(
      await wait(() => conversations().length === 20, 15000, "the first page");
      const first = conversations().length;
      click(loadMore());
      await wait(() => conversations().length > 20 && settled(), 10000, "the second page");
      const here = conversations().length;
      // Another filter starts again from the first page.
      click(repositoryOnly());
      await wait(() => conversations().length === 20 && settled() && loadMore(), 10000, "all repositories");
      click(loadMore());
      await wait(() => conversations().length > here && settled(), 10000, "all of them");
      const everywhere = conversations().length;
      type(search(), "Beta only");
      await wait(() => conversations().length === 1 && settled(), 10000, "the search in all repositories");
      const inAll = conversations();
      click(repositoryOnly());
      await wait(() => el(".earlier-conversations-note")?.textContent === "No matching conversations", 10000, "no match here");
      type(search(), "Refactor");
      await wait(() => conversations().length === 1 && settled(), 10000, "the search here");
      return { first, here, everywhere, inAll, found: conversations() };
    )JS");
    EXPECT_EQ(listed["first"], 20);
    // 22 routine conversations and the followed one make 23; the sub-agent and the Claude session
    // are not counted.
    EXPECT_EQ(listed["here"], kMoreConversations + 1);
    // Beta's single conversation brings it to 24.
    EXPECT_EQ(listed["everywhere"], kMoreConversations + 2);
    EXPECT_EQ(listed["inAll"], Json::array({"019b2a3c-3333-7444-8555-666677778888"}));
    // The search text is replaced while the list is limited to alpha again, so this also shows
    // that filter and search work together after a result of none.
    EXPECT_EQ(listed["found"], Json::array({kFollowed}));
    screenshot(session, "agent-conversations-dark");

    // Opening it shows its stored conversation, with the sub-agent's report and its pill.
    Json opened = in_agents(session, R"JS(
      click(el(".earlier-conversation"));
      await wait(() => transcriptTexts().includes("The tokenizer split looks safe."), 15000, "the transcript");
      const cards = all(".codex-view .conversation-activity").map((card) => ({
        label: card.querySelector(".conversation-activity-label").textContent,
        command: card.querySelector(".conversation-activity-title")?.textContent,
        status: card.querySelector(".conversation-activity-status")?.textContent,
        output: card.querySelector(".conversation-activity-output")?.textContent,
      }));
      return { texts: transcriptTexts(), pills: pills(), roster: rosterPills(), tabs: tabs(), cards };
    )JS");
    // The sub-agent's report is part of its parent's transcript although it comes from another
    // file, and it stands last because of its later time.
    EXPECT_EQ(opened["texts"],
              Json::array({"Refactor the parser", "I will split the tokenizer out first.",
                           "The tokenizer split looks safe."}));
    EXPECT_EQ(opened["pills"], Json::array({"Codex · code review bot"}));
    // The same sub-agent appears once in the conversation and once in the roster above it, under
    // the same label.
    EXPECT_EQ(opened["roster"], Json::array({"Codex · code review bot"}));
    // The command and its output are one card.
    EXPECT_EQ(opened["cards"], Json::parse(R"([{"label":"Command","command":"make test",
      "status":"✓","output":"12 tests passed"}])"));

    // Renamed with a double click and Enter, then pinned.
    Json named = in_agents(session, R"JS(
      const select = el(".agent-tab.active .agent-tab-select");
      if (select.title !== "Double-click to rename") throw new Error("no rename hint: " + select.title);
      select.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
      const field = await wait(() => el(".agent-tab-rename"), 5000, "the rename field");
      type(field, "Parser work");
      key(field, "Enter");
      await wait(() => activeTab()?.dataset.agentLabel === "Parser work", 5000, "the new name");
      click(el(".agent-tab.active .agent-tab-pin"));
      await wait(() => activeTab()?.classList.contains("pinned"), 5000, "the pin");
      return { tabs: tabs(), pin: el(".agent-tab.active .agent-tab-pin").getAttribute("aria-label"),
               close: !!el(".agent-tab.active .agent-tab-close") };
    )JS");
    // The whole list is compared: it still has one entry, so opening the conversation used the
    // blank Codex tab instead of adding another beside it.
    EXPECT_EQ(
        named["tabs"],
        Json::parse(R"([{"label":"Parser work","agent":"codex","active":true,"pinned":true}])"))
        << named.dump();
    // The label names what the next click would do, so a pinned tab says "Unpin session".
    EXPECT_EQ(named["pin"], "Unpin session");
    // A pinned tab shows no close button.
    EXPECT_EQ(named["close"], false);
    screenshot(session, "agent-transcript-dark");

    // In another repository the pinned conversation stays in the column.
    open_repository(session, beta_, beta_head_);
    // Filtered by name because beta may have tabs of its own in the column; the wait before it
    // makes sure that index 0 exists.
    Json switched = in_agents(session, R"JS(
      await wait(() => tabs().some((tab) => tab.label === "Parser work"), 10000, "the pinned tab");
      return { tabs: tabs().filter((tab) => tab.label === "Parser work") };
    )JS");
    EXPECT_EQ(switched["tabs"][0]["pinned"], true) << switched.dump();
    // Set at the very end, so the screenshots above stay dark and the restarted window comes up in
    // the light theme. The script needs none of the column's helpers and goes to in_page directly.
    ASSERT_TRUE(session.in_page(R"JS(localStorage.setItem("vellumark.appearance", "light");)JS"));
    std::this_thread::sleep_for(1500ms);  // the stored state and the web view's storage settle
  }

  // After a restart: the pinned, renamed conversation is back and active, its transcript read.
  WindowSession again("agent-workspace-again", home_.path(), environment());
  resize_window(again, 1440, 900);
  // No repository is opened by the test after this. The sidebar's repository name and the tab
  // awaited below have to come from the saved state.
  wait_for_main_window(again);
  Json restored = in_agents(again, R"JS(
    await wait(() => el(".sidebar-repository-name"), 15000, "the repository");
    await wait(() => tabs().some((tab) => tab.label === "Parser work"), 15000, "the restored tab");
    await wait(() => transcriptTexts().includes("The tokenizer split looks safe."), 15000, "its transcript");
    return { tab: tabs().find((tab) => tab.label === "Parser work"), pills: pills(),
             theme: document.documentElement.dataset.theme };
  )JS");
  // Looks up one tab by name, so other restored tabs do not matter. Beta was the last repository
  // opened, yet alpha's pinned conversation is expected to be the active tab.
  EXPECT_EQ(restored["tab"],
            Json::parse(R"({"label":"Parser work","agent":"codex","active":true,"pinned":true})"))
      << restored.dump();
  // The sub-agent is found again from the stored files, without the conversation being opened from
  // the list.
  EXPECT_EQ(restored["pills"], Json::array({"Codex · code review bot"}));
  // Confirms that the appearance written before the first window closed outlived it.
  EXPECT_EQ(restored["theme"], "light");
  screenshot(again, "agent-transcript-light");
}

}  // namespace
}  // namespace vellumark::e2e
