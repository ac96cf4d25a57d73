// Claude Code sessions tried as a new user would, in the real window, with a scripted stand-in
// Claude Code on the search path: a message typed in a Claude tab's composer streams back a
// Markdown reply; a Bash permission card is answered with Ctrl+1 and Ctrl+2, the session's
// approval then answers the same request without a card, and Reject turns down another; Stop
// ends a sleeping turn and the next message resumes the conversation with its history; a file
// the agent edits shows in the turn's "File changes" card, whose "Approve & stage" stages the
// hunk, unless the hunk changed meanwhile; the commit composer's AI button fills the message
// from the tab's answer; a rate-limited turn shows the rate-limit card. In both themes.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agent_journey_steps.h"
#include "pointer_steps.h"
#include "support/stand_in_claude.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace steps = testing::claude_steps;
using testing::ClaudeRun;
using testing::ClaudeScenario;
using testing::ScriptedClaude;

// The conversation id the stand-in reports, and resumes under.
const std::string kSessionConversation = "5d0c8e2a-7b14-4f3e-9a61-c2b8d47e1f90";
// Three lines, so that an edit of the middle one leaves a line of context on either side. The
// second turn of the file changes test rewrites "beta".
const std::string kOther = "alpha\nbeta\ngamma\n";

// The line Claude Code reads for a user message: compact, members in name order.
std::string user_line(const std::string& text) {
  // Json(text).dump() adds the quotes and escapes the text. The result is compared with whole
  // input lines, so it has to match byte for byte: "carry on" gives
  // {"message":{"content":[{"text":"carry on","type":"text"}],"role":"user"},"type":"user"}.
  return R"({"message":{"content":[{"text":)" + Json(text).dump() +
         R"(,"type":"text"}],"role":"user"},"type":"user"})";
}

// A streamed assistant message as Claude Code writes it, in pieces, with a pause after the
// first ones so that the window shows the reply while it grows.
std::vector<Json> streamed_reply(const std::string& id, const std::vector<std::string>& before,
                                 int pause_ms, const std::vector<std::string>& after) {
  // Wraps an inner event in the envelope of a streamed line. The null parent_tool_use_id marks it
  // as part of the main conversation and not of a tool's own.
  auto event = [](const Json& inner) {
    return steps::line({{"type", "stream_event"},
                        {"event", inner},
                        {"session_id", kSessionConversation},
                        {"parent_tool_use_id", nullptr}});
  };
  // Index 0 throughout, because the reply has a single text block to which each piece is added.
  auto delta = [&](const std::string& text) {
    return event({{"type", "content_block_delta"},
                  {"index", 0},
                  {"delta", {{"type", "text_delta"}, {"text", text}}}});
  };
  // Collects the pieces as they are listed, so that the complete message and the result at the end
  // repeat exactly the text that was streamed.
  std::string whole;
  // Opens the message with empty content. Its id is the same as that of the complete message
  // below, which ties the pieces and the finished text to one reply.
  std::vector<Json> list = {event(
      {{"type", "message_start"},
       {"message",
        {{"id", id}, {"type", "message"}, {"role", "assistant"}, {"content", Json::array()}}}})};
  for (const std::string& piece : before) {
    list.push_back(delta(piece));
    whole += piece;
  }
  // The pause is in milliseconds and has to be long enough for the window to draw the first
  // pieces; without it the partial state might never be seen.
  list.push_back(steps::sleep(pause_ms));
  for (const std::string& piece : after) {
    list.push_back(delta(piece));
    whole += piece;
  }
  // After the pieces comes the complete message, then the result that ends the turn. Were the
  // result left out, the page would have no end of turn to wait for.
  list.push_back(steps::line({{"type", "assistant"},
                              {"message",
                               {{"id", id},
                                {"type", "message"},
                                {"role", "assistant"},
                                {"content", Json::array({{{"type", "text"}, {"text", whole}}})}}},
                              {"session_id", kSessionConversation},
                              {"parent_tool_use_id", nullptr}}));
  list.push_back(steps::result(whole));
  return list;
}

// Claude Code files a project's conversations under its working folder with "/" written as "-".
std::string claude_project_folder_name(const fs::path& cwd) {
  // The leading slash is replaced as well: "/tmp/repo" becomes "-tmp-repo". The other characters
  // stay as they are, and the folder need not exist.
  std::string name = cwd.string();
  std::ranges::replace(name, '/', '-');
  return name;
}

// A record of Claude Code's own transcript of a conversation.
std::string transcript_record(const std::string& role, const std::string& uuid,
                              const std::string& text, const fs::path& cwd,
                              const std::string& timestamp) {
  // One JSON object on one line with a newline at its end, so records can simply be joined into a
  // .jsonl file. The uuid is what the restored message later carries in the page as
  // data-message-id, so it must differ from record to record.
  return Json{{"type", role},
              {"uuid", uuid},
              {"cwd", cwd.string()},
              {"sessionId", kSessionConversation},
              {"timestamp", timestamp},
              {"message",
               {{"role", role}, {"content", Json::array({{{"type", "text"}, {"text", text}}})}}}}
             .dump() +
         "\n";
}

// The page helpers of a Claude tab and of the commit composer.
std::string claude_page(const std::string& body) {
  // As with the composer's page, the body shares the scope of these helpers. idle also requires
  // that no card is pending, since a turn that waits for an answer is not over. turnCard takes the
  // last card whose id starts with "turn-changes-", so it moves on to the newer card after another
  // turn. openByHand folds a card that is already open first, so that the last click is one that
  // opens it. target clears older marks, which leaves a single element for the pointer to find.
  return page(composer_helpers(".claude-view") + R"JS(
    const view = () => el(".claude-view");
    const userTexts = () => all(".claude-view .conversation-message.is-user .conversation-user-text")
      .map((node) => node.textContent);
    const replies = () => all(".claude-view .conversation-message.is-assistant .conversation-markdown")
      .map((node) => node.textContent.trim());
    const replyNodes = () => all(".claude-view .conversation-message.is-assistant .conversation-markdown");
    const cards = () => all(".claude-view .claude-card");
    const pendingCard = () => el(".claude-view .claude-card.is-pending");
    const resolutions = () => all(".claude-view .claude-card-resolution").map((node) => node.textContent);
    const idle = () => composer() && !stopButton() && !pendingCard();
    const turnCard = () => all(".claude-view .conversation-activity[data-message-id^='turn-changes-']").at(-1) ?? null;
    // A card opened by hand stays open (a finished "File changes" card folds itself otherwise).
    const openByHand = async (card) => {
      const heading = card.querySelector(".conversation-activity-heading");
      if (heading.getAttribute("aria-expanded") === "true") {
        click(heading);
        await wait(() => heading.getAttribute("aria-expanded") === "false", 5000, "the card to fold");
      }
      click(heading);
      await wait(() => heading.getAttribute("aria-expanded") === "true", 5000, "the card to open");
    };
    // Marks the node for a real pointer click.
    const target = (node) => {
      if (!node) throw new Error("nothing to mark");
      all("[data-journey-target]").forEach((old) => old.removeAttribute("data-journey-target"));
      node.scrollIntoView({ block: "center" });
      node.setAttribute("data-journey-target", "");
      return true;
    };
  )JS" + body);
}

class ClaudeSessionJourney : public AgentTabJourney {
 protected:
  // notes.txt is committed last, so head_ holds the newer of the two commits. Both files are
  // tracked before a turn edits them, which lets git show the edits as hunks.
  ClaudeSessionJourney() {
    commit_file(repository_, "other.txt", kOther, "Add other", 1);
    head_ = commit_file(repository_, "notes.txt", kNotes, "Add notes", 2);
  }

  // Closes the window while claude_ still exists; the member is destroyed after this body, before
  // the base class gets its turn.
  ~ClaudeSessionJourney() override { close_window(); }

  // The window on the repository with a Claude tab chosen in the agent column, its composer
  // ready; `selected` is the history row selected after opening.
  void open_claude_tab(const std::string& name, const std::string& selected = {}) {
    // Only the commit message test passes `selected`; the others leave it empty. No terminal goes
    // into the environment here, as these journeys never open one.
    open_agent_tab(
        name, stand_ins_environment(claude_), "claude", "Claude",
        [&](const std::string& body) { return in_claude(body); }, selected);
  }

  // The counterpart of claude_page: the bodies given to this method may use its helpers by name.
  Json in_claude(const std::string& body, std::chrono::milliseconds timeout = 60s) {
    return in_page_of(claude_page, body, timeout);
  }

  // Waits until the stand-in's starts number `count` and the last has logged `events` events
  // of that name; the runs then.
  std::vector<ClaudeRun> wait_for_runs(std::size_t count, const std::string& event = "started",
                                       std::size_t events = 1) const {
    // Filled anew on each poll. The size is tested before runs[count - 1] is read, so a late start
    // is no error, but count must be at least 1. With the defaults the wait ends as soon as that
    // run has logged "started".
    std::vector<ClaudeRun> runs;
    wait_until(
        [&] {
          runs = claude_.conversation_runs();
          return runs.size() >= count && runs[count - 1].events_named(event).size() >= events;
        },
        30s);
    // After 30 s without success this is simply the latest reading, possibly shorter than asked
    // for, so a caller has to check the size before it indexes.
    return runs;
  }

  // The index against the last commit for the whole repository; an empty string means that nothing
  // is staged.
  std::string staged_diff() const { return git(repository_, {"diff", "--cached"}); }

  ScriptedClaude claude_;
};

TEST_F(ClaudeSessionJourney, TypedMessageStreamsBackAMarkdownReply) {
  // Two pieces arrive, then nothing for 2000 ms, then the rest. In between, the reply has "read
  // the code" but not "write the tests", which is the state the observer is meant to catch.
  claude_.script(
      ClaudeScenario()
          .session_id(kSessionConversation)
          .turn(streamed_reply("msg_journey_1", {"# Plan\n\n", "- read the code\n"}, 2000,
                               {"- write the tests\n\n", "Done with **the readme**."})));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("claude-streamed-reply"));

  // Every state of the reply is kept while it streams in.
  in_claude(R"JS(
    window.__replyStates = [];
    new MutationObserver(() => {
      const node = replyNodes().at(-1);
      if (node) window.__replyStates.push(node.textContent);
    }).observe(view(), { subtree: true, childList: true, characterData: true });
    return true;
  )JS");
  // Typed with the keyboard and sent with Enter.
  click_on(*session_, *pointer_, ".claude-composer-text");
  // Keys go to whatever has the focus, so typing waits until the composer has it; otherwise the
  // first letters could be lost.
  in_claude(
      R"JS(await wait(() => document.activeElement === composer(), 5000, "the composer's focus");)JS");
  keyboard_->type("summarise the readme");
  keyboard_->chord({XK_Return});

  // The awaited text has no asterisks, as it is read from the rendered Markdown. The recorded
  // states come from window.__replyStates, because variables of the earlier script do not last
  // into this one while properties of window do.
  Json shown = in_claude(R"JS(
    await wait(() => replies().some((text) => text.includes("Done with the readme.")), 30000, "the reply");
    await wait(idle, 20000, "the end of the turn");
    const reply = replyNodes().at(-1);
    const states = window.__replyStates;
    return {
      user: userTexts(),
      heading: reply.querySelector("h1")?.textContent ?? null,
      items: [...reply.querySelectorAll("ul > li")].map((node) => node.textContent),
      strong: reply.querySelector("strong")?.textContent ?? null,
      // A state that had the first part and not yet the rest.
      partial: states.some((text) => text.includes("read the code") && !text.includes("write the tests")),
      draft: composer().value,
      tab: el(".agent-tab.active").className,
      running: !!el(".agent-tab.active .agent-tab-running"),
    };
  )JS");
  EXPECT_EQ(shown["user"], Json::array({"summarise the readme"}));
  EXPECT_EQ(shown["heading"], "Plan");
  EXPECT_EQ(shown["items"], Json::array({"read the code", "write the tests"}));
  EXPECT_EQ(shown["strong"], "the readme");
  EXPECT_EQ(shown["partial"], true) << "the reply never showed while it streamed";
  EXPECT_EQ(shown["draft"], "");
  // The turn has to end for the tab too: its running mark must be gone once the composer is idle.
  EXPECT_EQ(shown["running"], false) << "the tab still says the turn runs: " << shown["tab"];
  screenshots("claude-streamed-reply");

  // The page and Claude's log are written by different processes, so an idle page does not prove
  // that "turn_finished" has been logged yet.
  std::vector<ClaudeRun> runs = wait_for_runs(1, "turn_finished");
  ASSERT_EQ(runs.size(), 1u);
  const ClaudeRun& run = runs[0];
  EXPECT_EQ(run.cwd, repository_);
  // Searches for the line among the others, since the session writes more than user messages to
  // Claude's input.
  EXPECT_NE(std::ranges::find(run.stdin_lines, user_line("summarise the readme")),
            run.stdin_lines.end())
      << run.stdin_bytes;
  // Asserted first, as the checks below read up to index 14. The first six arguments set the
  // stream format, 6 and 7 the permission mode, 8 announces the MCP configuration and 14 asks for
  // partial messages. Those from 9 to 13 are counted but not compared.
  ASSERT_EQ(run.argv.size(), 15u) << Json(run.argv).dump();
  EXPECT_EQ(std::vector<std::string>(run.argv.begin(), run.argv.begin() + 6),
            (std::vector<std::string>{"--print", "--output-format", "stream-json", "--verbose",
                                      "--input-format", "stream-json"}));
  EXPECT_EQ(run.argv[6], "--permission-mode");
  EXPECT_EQ(run.argv[7], "auto");
  EXPECT_EQ(run.argv[8], "--mcp-config");
  EXPECT_EQ(run.argv[14], "--include-partial-messages");
}

TEST_F(ClaudeSessionJourney, BashPermissionCardsAnswerWithShortcutsSessionApprovalAndReject) {
  const Json ls = {{"command", "ls"}};
  // Three turns ask for the same command and the fourth for another, so one session can show
  // approval once, approval for the session, its silent use and a refusal. The order matters: the
  // third turn depends on the answer to the second.
  claude_.script(ClaudeScenario()
                     .session_id(kSessionConversation)
                     .turn({steps::permission("Bash", ls), steps::reply("Listed the files once.")})
                     .turn({steps::permission("Bash", ls), steps::reply("Listed them again.")})
                     .turn({steps::permission("Bash", ls), steps::reply("Listed without asking.")})
                     .turn({steps::permission("Bash", {{"command", "rm -rf build"}})}));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("claude-permissions"));
  // The keys go to the window: the pointer puts the focus in the composer.
  click_on(*session_, *pointer_, ".claude-composer-text");

  // The card of a pending request: what it asks and its buttons with their shortcuts.
  const std::string card_shown = R"JS(
    const card = await wait(pendingCard, 30000, "the permission card");
    await wait(() => card.querySelectorAll(".claude-card-buttons button").length === 3, 5000, "its buttons");
    return {
      title: card.querySelector(".claude-card-title").textContent,
      text: card.querySelector(".claude-card-text")?.textContent ?? null,
      command: card.querySelector(".claude-card-command")?.textContent ?? null,
      buttons: [...card.querySelectorAll(".claude-card-buttons button")].map((button) => ({
        label: button.firstChild.textContent,
        key: button.querySelector("kbd")?.textContent ?? null,
        shortcuts: button.getAttribute("aria-keyshortcuts"),
      })),
    };
  )JS";
  // Sending is a script of its own, so that card_shown can be reused unchanged after each of the
  // three messages that bring up a card.
  in_claude(R"JS(await say("list the files"); return true;)JS");
  Json first = in_claude(card_shown);
  EXPECT_EQ(first["title"], "Approve Claude Bash");
  EXPECT_EQ(first["text"], "Claude wants to use Bash.");
  EXPECT_EQ(first["command"], "ls");
  // The label is read from the button's first child because the shortcut sits in the same button;
  // the text of the whole would be "Approve onceCtrl+1". The shortcuts attribute names both
  // Control and Meta, while the visible key shows Ctrl.
  EXPECT_EQ(first["buttons"], Json::parse(R"([
    {"label":"Approve once","key":"Ctrl+1","shortcuts":"Control+1 Meta+1"},
    {"label":"Approve this action for session","key":"Ctrl+2","shortcuts":"Control+2 Meta+2"},
    {"label":"Reject","key":"Ctrl+3","shortcuts":"Control+3 Meta+3"}])"))
      << first.dump();
  // Taken before any key is pressed, while the request is still pending and its buttons are shown.
  screenshots("claude-permission-card");

  // Ctrl+1: approved once.
  keyboard_->chord({XK_Control_L, XK_1});
  // The decision Claude should receive for "ls". It hands the command back as updatedInput,
  // unchanged, and is compared as text at the end of the test.
  const std::string allowed = R"({"behavior":"allow","updatedInput":{"command":"ls"}})";
  // The last argument is the number of decisions to wait for, counted over the whole run. It is 1
  // here, 2 after the second card and 4 after the refusal.
  ASSERT_TRUE(claude_.wait_for_event("permission", 30s, 1)) << "no decision reached Claude Code";
  Json once = in_claude(R"JS(
    await wait(() => replies().includes("Listed the files once."), 30000, "the reply after the approval");
    await wait(idle, 20000, "the end of the turn");
    return { resolutions: resolutions() };
  )JS");
  EXPECT_EQ(once["resolutions"], Json::array({"Approved once."}));

  // Asked again: Ctrl+2 approves for the session.
  in_claude(R"JS(await say("list them again"); return true;)JS");
  // The result is not needed, only the wait: Ctrl+2 must not be pressed before the new card and
  // its three buttons are there.
  in_claude(card_shown);
  keyboard_->chord({XK_Control_L, XK_2});
  ASSERT_TRUE(claude_.wait_for_event("permission", 30s, 2));
  Json session_wide = in_claude(R"JS(
    await wait(() => replies().includes("Listed them again."), 30000, "the reply after the session approval");
    await wait(idle, 20000, "the end of the turn");
    return { resolutions: resolutions() };
  )JS");
  // Answered cards stay in the conversation, so the list grows with each answer and the first
  // resolution is still in it.
  EXPECT_EQ(session_wide["resolutions"],
            Json::array({"Approved once.", "Approved for this session."}));

  // The same command again: the permission server answers at once, no card or notification
  // shows.
  Json unasked = in_claude(R"JS(
    window.__cardsShown = 0;
    new MutationObserver((changes) => {
      for (const change of changes) for (const node of change.addedNodes) {
        if (node instanceof Element && (node.matches(".claude-card, .prompt-notification") ||
            node.querySelector(".claude-card, .prompt-notification"))) window.__cardsShown += 1;
      }
    }).observe(document.body, { subtree: true, childList: true });
    await say("list them once more");
    await wait(() => replies().includes("Listed without asking."), 30000, "the reply without a card");
    await wait(idle, 20000, "the end of the turn");
    return { shown: window.__cardsShown, cards: cards().length, notifications: all(".prompt-notification").length };
  )JS");
  // The observer was set up before the message was sent and counts added nodes, so even a card
  // that appeared and vanished between two looks at the page would be noticed.
  EXPECT_EQ(unasked["shown"], 0);
  // The cards of the first two requests; the third request added none.
  EXPECT_EQ(unasked["cards"], 2);
  EXPECT_EQ(unasked["notifications"], 0);

  // Another command asks; "Reject" with the pointer turns it down.
  in_claude(R"JS(await say("clean the build"); return true;)JS");
  // Waits for the new card, since cards already answered are no longer marked as pending. That the
  // card appears at all shows that the session's approval of "ls" does not cover another command.
  Json other = in_claude(card_shown);
  EXPECT_EQ(other["command"], "rm -rf build");
  // The button is marked in the page and then clicked through the window, so this answer takes the
  // path of a real pointer and not that of a key.
  in_claude(R"JS(return target([...pendingCard().querySelectorAll(".claude-card-buttons button")]
    .find((button) => button.firstChild.textContent === "Reject"));)JS");
  click_on(*session_, *pointer_, "[data-journey-target]");
  // Four, although only three cards were shown: the third decision was given without one.
  ASSERT_TRUE(claude_.wait_for_event("permission", 30s, 4));
  Json rejected = in_claude(R"JS(
    await wait(() => replies().includes("I was not allowed to use Bash: Rejected by user."), 30000, "the refusal");
    await wait(idle, 20000, "the end of the turn");
    return {
      resolutions: resolutions(),
      commands: all(".claude-view .conversation-activity[data-activity-kind='command']").map((card) => ({
        command: card.querySelector(".conversation-activity-title")?.textContent ?? null,
        status: card.querySelector(".conversation-activity-status")?.getAttribute("aria-label") ?? null,
      })),
    };
  )JS");
  // One card a command, each with how it ended.
  EXPECT_EQ(rejected["commands"], Json::parse(R"([{"command":"ls","status":"completed"},
    {"command":"ls","status":"completed"},{"command":"ls","status":"completed"},
    {"command":"rm -rf build","status":"failed"}])"))
      << rejected.dump();
  // Three resolutions for four requests, as the one answered by the session's approval has no card
  // to carry a resolution.
  EXPECT_EQ(rejected["resolutions"],
            Json::array({"Approved once.", "Approved for this session.", "Rejected."}));
  screenshots("claude-permission-answered");

  std::vector<ClaudeRun> runs = claude_.conversation_runs();
  // One run for the four turns. An approval for the session could not be tested if Claude had been
  // started again in between.
  ASSERT_EQ(runs.size(), 1u) << "the session restarted";
  // The decisions in the order of the requests. The third equals the first two although nobody was
  // asked, and the last carries the reason that the refusal's reply quotes.
  EXPECT_EQ(runs[0].decisions(),
            (std::vector<std::string>{allowed, allowed, allowed,
                                      R"({"behavior":"deny","message":"Rejected by user."})"}));
}

TEST_F(ClaudeSessionJourney, StopEndsTheTurnAndTheNextMessageResumesWithItsHistory) {
  // The second turn sleeps for two minutes, longer than any single wait in this test, so it cannot
  // end by itself before Stop is clicked.
  claude_.script(
      ClaudeScenario()
          .session_id(kSessionConversation)
          .turn({steps::reply("First answer about the build.")})
          .turn({steps::partial_reply("Working on the refactor"), steps::sleep(120000)}));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("claude-stop-resume"));
  // Waits for the partial text and the stop button, so that the turn is under way and has
  // something on show when it is stopped.
  in_claude(R"JS(
    await say("explain the build");
    await wait(() => replies().includes("First answer about the build."), 30000, "the first reply");
    await wait(idle, 20000, "the end of the first turn");
    await say("now refactor it");
    await wait(() => replies().includes("Working on the refactor"), 30000, "the second turn's text");
    await wait(stopButton, 5000, "the stop button");
    return true;
  )JS");
  // The three steps are the first turn's reply, the second turn's partial reply and its sleep.
  // Waiting for the third holds the test back until the second turn has reached its sleep.
  ASSERT_FALSE(wait_for_runs(1, "step", 3).empty());

  // What Claude Code kept of the conversation, and what the resumed run answers.
  write_fixture_file(
      home_.path() / ".claude" / "projects" / claude_project_folder_name(repository_) /
          (kSessionConversation + ".jsonl"),
      transcript_record("user", "history-user-1", "explain the build", repository_,
                        "2026-12-16T09:00:00Z") +
          transcript_record("assistant", "history-assistant-1", "First answer about the build.",
                            repository_, "2026-12-16T09:00:01Z") +
          transcript_record("user", "history-user-2", "now refactor it", repository_,
                            "2026-12-16T09:00:02Z"));
  // Set before Stop is clicked, because stopping leads to a second start, which needs the new
  // scenario and the transcript above to be in place. "{message}" is filled with what the run
  // receives, so "carry on" is answered with "Resumed: carry on".
  claude_.script(ClaudeScenario().turn({steps::reply("Resumed: {message}")}));

  // The status lines the stop shows, however briefly: the resumed history replaces them.
  Json stopped = in_claude(R"JS(
    const seen = [];
    const note = () => all(".claude-view .conversation-status").forEach((node) => {
      if (!seen.includes(node.textContent)) seen.push(node.textContent);
    });
    const watcher = new MutationObserver(note);
    watcher.observe(view(), { subtree: true, childList: true, characterData: true });
    click(stopButton());
    await wait(() => seen.includes("Claude turn stopped."), 30000, "the stopped turn");
    watcher.disconnect();
    return seen;
  )JS");
  // Each text is noted once, when it is first seen. The comparison therefore checks the order of
  // the two lines and that no other status came between them.
  EXPECT_EQ(stopped, Json::array({"Stopping Claude turn…", "Claude turn stopped."}));

  // A fresh start resumes the conversation, and shows what it kept.
  std::vector<ClaudeRun> runs = wait_for_runs(2);
  ASSERT_EQ(runs.size(), 2u);
  // The fifteen arguments of a first start, followed by "--resume" and the conversation's id.
  ASSERT_EQ(runs[1].argv.size(), 17u) << Json(runs[1].argv).dump();
  EXPECT_EQ(runs[1].argv[15], "--resume");
  EXPECT_EQ(runs[1].argv[16], kSessionConversation);
  // The ids are the uuids of the transcript records, so finding them shows that the messages come
  // from the transcript and are not left over from before the stop. "carry on" is sent only after
  // they are there.
  Json restored = in_claude(R"JS(
    const ids = ["history-user-1", "history-assistant-1", "history-user-2"];
    await wait(() => ids.every((id) => el(`.claude-view .conversation-message[data-message-id='${id}']`)),
      30000, "the restored history");
    await say("carry on");
    await wait(() => replies().includes("Resumed: carry on"), 30000, "the resumed reply");
    await wait(idle, 20000, "the end of the turn");
    return { user: userTexts(), replies: replies(),
             shownIds: ids.map((id) => !!el(`.claude-view .conversation-message[data-message-id='${id}']`)) };
  )JS");
  EXPECT_EQ(restored["shownIds"], Json::array({true, true, true}));
  // Two messages from the transcript and the new one. None is doubled, so the restored history
  // took the place of the old messages and was not added to them.
  EXPECT_EQ(restored["user"], Json::array({"explain the build", "now refactor it", "carry on"}))
      << restored.dump();
  // Only the first and the last reply are compared; what stands between them is left open.
  EXPECT_EQ(restored["replies"].front(), "First answer about the build.") << restored.dump();
  EXPECT_EQ(restored["replies"].back(), "Resumed: carry on");
  screenshots("claude-resumed");
  // Read again, because the earlier copy was taken when the second run had only started and does
  // not have the new message yet.
  runs = wait_for_runs(2, "turn_finished");
  EXPECT_NE(std::ranges::find(runs[1].stdin_lines, user_line("carry on")),
            runs[1].stdin_lines.end())
      << runs[1].stdin_bytes;
}

TEST_F(ClaudeSessionJourney, FileChangesCardStagesTheHunkUnlessItChanged) {
  // Each turn changes the middle line of a different file and then replies, so each turn's card
  // should list one file with one hunk.
  claude_.script(
      ClaudeScenario()
          .session_id(kSessionConversation)
          .turn({steps::write_file("notes.txt", "line one\nline two, edited\nline three\n"),
                 steps::reply("I edited the second line of notes.txt.")})
          .turn({steps::write_file("other.txt", "alpha\nbeta, edited\ngamma\n"),
                 steps::reply("I edited the second line of other.txt.")}));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("claude-file-changes"));

  // The turn's card lists the file with its hunk; "Approve & stage" stages it.
  Json listed = in_claude(R"JS(
    await say("edit the notes");
    await wait(() => replies().includes("I edited the second line of notes.txt."), 30000, "the reply");
    await wait(idle, 20000, "the end of the turn");
    const card = await wait(() => {
      const found = turnCard();
      return found?.querySelector(".conversation-activity-status")?.getAttribute("aria-label") === "completed" ? found : null;
    }, 30000, "the finished File changes card");
    await openByHand(card);
    await wait(() => card.querySelector(".conversation-hunk"), 10000, "the hunk");
    return {
      label: card.querySelector(".conversation-activity-label").textContent,
      files: [...card.querySelectorAll(".conversation-file-open")].map((node) => node.textContent),
      hunks: [...card.querySelectorAll(".conversation-hunk-header")].map((node) => node.textContent),
      counts: card.querySelector(".conversation-hunk .conversation-counts").textContent,
      button: card.querySelector(".conversation-hunk-actions button").textContent,
    };
  )JS");
  EXPECT_EQ(listed["label"], "File changes");
  EXPECT_EQ(listed["files"], Json::array({"notes.txt"}));
  EXPECT_EQ(listed["hunks"], Json::array({"@@ -1,3 +1,3 @@"}));
  // One line added and one removed. The second sign is a typographic minus, not a hyphen, and the
  // comparison is exact.
  EXPECT_EQ(listed["counts"], "+1 −1");
  EXPECT_EQ(listed["button"], "Approve & stage");
  screenshots("claude-file-changes");
  // Nothing may be staged yet: neither the edit itself nor opening the card touches the index.
  EXPECT_EQ(staged_diff(), "");
  in_claude(R"JS(
    const card = turnCard();
    click([...card.querySelectorAll(".conversation-hunk-actions button")].find((button) => button.textContent === "Approve & stage"));
    return true;
  )JS");
  // The click returns before git has done its work, so the index is polled. The first diff that is
  // not empty is the staged hunk.
  ASSERT_TRUE(wait_until([&] { return !staged_diff().empty(); }, 30s)) << "nothing was staged";
  // The diff of the whole index equals the diff of notes.txt alone, so no other file was staged
  // along with it.
  EXPECT_EQ(staged_diff(), git(repository_, {"diff", "--cached", "--", "notes.txt"}));
  EXPECT_NE(staged_diff().find("-line two\n+line two, edited"), std::string::npos) << staged_diff();
  // No difference is left between the working file and the index, so the edit was staged whole.
  EXPECT_EQ(git(repository_, {"diff", "--", "notes.txt"}), "") << "the hunk is all staged";

  // The next turn edits another file; the hunk changes on disk before the click: nothing is
  // staged and the card says why.
  Json second = in_claude(R"JS(
    const before = turnCard()?.dataset.messageId;
    await say("edit the other file");
    await wait(() => replies().includes("I edited the second line of other.txt."), 30000, "the second reply");
    await wait(idle, 20000, "the end of the turn");
    const card = await wait(() => {
      const found = turnCard();
      return found && found.dataset.messageId !== before &&
        found.querySelector(".conversation-activity-status")?.getAttribute("aria-label") === "completed" ? found : null;
    }, 30000, "the second File changes card");
    await openByHand(card);
    await wait(() => card.querySelector(".conversation-hunk"), 10000, "its hunk");
    return { files: [...card.querySelectorAll(".conversation-file-open")].map((node) => node.textContent),
             fingerprint: card.querySelector(".conversation-hunk").dataset.fingerprint };
  )JS");
  // The script tells the new card from the first by its message id. The first is completed
  // already, so without that test the wait could end on it at once.
  EXPECT_EQ(second["files"], Json::array({"other.txt"}));
  // The hunk of notes.txt is still staged, so the index is compared with this state and not with
  // an empty one.
  const std::string staged_before = staged_diff();
  // Has to come after the card has shown its hunk and before the click. The card then still holds
  // the fingerprint of "beta, edited" while the file on disk says something else.
  write_fixture_file(repository_ / "other.txt", "alpha\nbeta, edited again by hand\ngamma\n");
  // The old fingerprint is spliced in with dump(), which yields a quoted and escaped string that
  // JavaScript can read. The notice is looked for once more half a second after the hunk has
  // changed, so a notice that was lost when the card was redrawn would be caught.
  Json refused = in_claude(R"JS(
    const card = turnCard();
    click([...card.querySelectorAll(".conversation-hunk-actions button")].find((button) => button.textContent === "Approve & stage"));
    const notice = "This hunk has changed. Review the updated preview before staging.";
    const shows = () => [...turnCard().querySelectorAll(".conversation-hunk-notice")].some((node) => node.textContent === notice);
    await wait(shows, 30000, "the changed-hunk notice");
    // The card reads the file again and shows its hunk as it is now; the notice stays.
    await wait(() => turnCard().querySelector(".conversation-hunk")?.dataset.fingerprint !== )JS" +
                           second["fingerprint"].dump() + R"JS(, 30000, "the updated hunk");
    await sleep(500);
    return { shows: shows(), preview: turnCard().querySelector(".conversation-hunk-header").textContent };
  )JS");
  EXPECT_EQ(refused["shows"], true) << refused.dump();
  screenshots("claude-hunk-changed");
  // Equality with the earlier diff means both that other.txt was not staged and that notes.txt
  // still is.
  EXPECT_EQ(staged_diff(), staged_before) << "the index changed";
}

TEST_F(ClaudeSessionJourney, CommitComposerGeneratesTheMessageInTheClaudeTab) {
  // Changed and staged before the window opens, so there is exactly one staged file for the
  // message to describe.
  write_fixture_file(repository_ / "notes.txt", "line one\nline two\nline three\nline four\n");
  git(repository_, {"add", "--", "notes.txt"});
  // The three literals join into one line: a JSON object between an opening and a closing tag. The
  // subject and the description must turn up in the composer's fields, so changing them here means
  // changing the checks below.
  const std::string answer =
      R"(<vellumark-commit-message>{"subject":"Add a fourth line to the notes",)"
      R"("description":"- Notes end with line four","conventions":"Imperative subjects"})"
      R"(</vellumark-commit-message>)";
  claude_.script(ClaudeScenario().session_id(kSessionConversation).turn({steps::reply(answer)}));
  // The working tree's row is selected so that the commit composer, with its AI button, is shown
  // beside the Claude tab.
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("claude-commit-message", "draft:working-tree"));

  // The subject is awaited first, since it is filled from the answer. The wait for idle then lets
  // the turn finish before the conversation is read.
  Json filled = in_claude(R"JS(
    const button = await wait(() => el("button[aria-label='Generate commit message with AI']"), 20000, "the AI button");
    click(button);
    await wait(() => el(".composer-subject")?.value === "Add a fourth line to the notes", 40000, "the subject");
    await wait(idle, 20000, "the end of the turn");
    return {
      subject: el(".composer-subject").value,
      description: el(".composer-description").value,
      request: el(".claude-view .conversation-message.is-user .conversation-author")?.textContent ?? null,
      created: el(".claude-view .conversation-message.is-assistant")?.textContent ?? "",
    };
  )JS");
  EXPECT_EQ(filled["subject"], "Add a fourth line to the notes");
  EXPECT_EQ(filled["description"], "- Notes end with line four");
  // The request is labelled as a commit message where the author of a user message would stand.
  EXPECT_EQ(filled["request"], "Commit message");
  // The conversation reports that a message was created, so the exchange can be followed in the
  // tab as well as in the fields.
  EXPECT_NE(filled["created"].get<std::string>().find("Created commit message"), std::string::npos)
      << filled.dump();
  screenshots("claude-commit-message");

  std::vector<ClaudeRun> runs = wait_for_runs(1, "user_message");
  ASSERT_FALSE(runs.empty());
  std::vector<Json> messages = runs[0].events_named("user_message");
  // One click must lead to one request; a second message would mean that the generation was
  // started twice.
  ASSERT_EQ(messages.size(), 1u);
  // Only the start of the request is compared. "Staged files: 1" matches the single git add above
  // and would change if the test staged more.
  EXPECT_TRUE(messages[0]["text"].get<std::string>().starts_with(
      "Vellumark task: generate commit message\nStaged files: 1\n"))
      << messages[0].dump();
}

TEST_F(ClaudeSessionJourney, RateLimitedTurnShowsTheRateLimitCard) {
  // The limits are given as the share used, the card shows the share left: 100 becomes "0%
  // remaining" and 40 becomes "60% remaining".
  claude_.script(
      ClaudeScenario()
          .session_id(kSessionConversation)
          .rate_limits(
              {{"rate_limits",
                {{"five_hour", {{"utilization", 100}, {"resets_at", "2030-01-01T05:00:00Z"}}},
                 {"seven_day", {{"utilization", 40}, {"resets_at", "2030-01-07T00:00:00Z"}}}}},
               {"subscription_type", "max"}})
          .turn({steps::rate_limited()}));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("claude-rate-limit"));
  // The limits are waited for apart from the card, since they are read from its text and may be
  // filled in after it has appeared.
  Json card = in_claude(R"JS(
    await say("one more thing");
    const card = await wait(() => el(".claude-view .claude-rate-limit-card"), 30000, "the rate-limit card");
    await wait(() => card.textContent.includes("5-hour"), 30000, "the limits in the card");
    await wait(idle, 20000, "the end of the turn");
    return {
      first: card.querySelector("p").textContent,
      lines: [...card.querySelectorAll("li")].map((node) => node.textContent),
      error: el(".claude-view .conversation-error")?.textContent ?? null,
    };
  )JS");
  EXPECT_EQ(card["first"],
            "You have hit the 5-hour rate limit. Continue by upgrading your plan or wait until the "
            "reset.")
      << card.dump();
  // Asserted before the two lines are read by index; the five-hour limit comes first and the
  // weekly one second.
  ASSERT_EQ(card["lines"].size(), 2u) << card.dump();
  // The comparison stops after "resets ", so the way the time of the reset is written is not part
  // of the test.
  EXPECT_TRUE(card["lines"][0].get<std::string>().starts_with("5-hour: 0% remaining · resets "));
  EXPECT_TRUE(card["lines"][1].get<std::string>().starts_with("Weekly: 60% remaining · resets "));
  EXPECT_EQ(card["error"], nullptr) << "the card stands in for the error line";
  screenshots("claude-rate-limit");
}

}  // namespace
}  // namespace vellumark::e2e
