// Codex sessions tried as a new user would, in the real window, with the stand-in Codex
// app-server on the search path: a turn streams a command (its output growing) and a file
// change into the conversation; its command card offers "Always allow this command pattern",
// and "Only once" afterwards takes the saved rule out of default.rules under the temp HOME and
// restarts the session, on the same thread, once the turn is over; Stop pressed before the turn
// has started interrupts it as soon as "turn/started" arrives; a message queued with an image
// while a question waits is steered into the running turn, its preview shown; "/" lists the
// session's skill beside one under the temp HOME, and an image dropped on the composer reaches
// the app-server as a "localImage" input beside the chosen skill; questions asked in a reply are
// answered on their card and go as the next turn. In both themes.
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
#include "support/stand_in_codex.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace codex_steps = testing::codex_steps;
using testing::CodexRun;
using testing::CodexScenario;
using testing::ScriptedCodex;

const std::string kThread = "thr_journey_1";
// The saved rules as Codex keeps them: the journey's pattern between two others.
const std::string kOtherRule = R"(prefix_rule(pattern=["cargo", "build"], decision="allow"))";
// The rule that "Only once" has to remove. Its pattern must stay equal to the {"git", "status"}
// proposed in the approval step, or the rule taken back would not be this one.
const std::string kStatusRule = R"(prefix_rule(pattern=["git", "status"], decision="allow"))";
const std::string kLastRule = R"(prefix_rule(pattern=["ls"], decision="allow"))";

// Wraps an item in the notification its method names. The braces are literal text here: a script
// is built before its turn exists, so it can only carry placeholders, while the tests later see
// real ids such as "turn-1". The outer threadId is the root thread's, even when the item itself
// speaks of another thread.
Json item_step(const std::string& method, const Json& item) {
  return codex_steps::notify(method,
                             {{"threadId", "{threadId}"}, {"turnId", "{turnId}"}, {"item", item}});
}

// Scripts send this step themselves, usually first. The early-stop journey depends on that, since
// it puts a sleep in front of it.
Json turn_started() {
  return codex_steps::notify("turn/started",
                             {{"threadId", "{threadId}"}, {"turn", {{"id", "{turnId}"}}}});
}

// Ends the turn with status "completed". Placed after a question, it is reached only once the user
// has answered.
Json turn_completed() {
  return codex_steps::notify(
      "turn/completed",
      {{"threadId", "{threadId}"}, {"turn", {{"id", "{turnId}"}, {"status", "completed"}}}});
}

// One agent message streamed in pieces, then completed with the whole text.
std::vector<Json> agent_message(const std::string& id, const std::vector<std::string>& pieces) {
  std::vector<Json> list;
  std::string whole;
  for (const std::string& piece : pieces) {
    whole += piece;
    list.push_back(codex_steps::notify(
        "item/agentMessage/delta",
        {{"threadId", "{threadId}"}, {"turnId", "{turnId}"}, {"itemId", id}, {"delta", piece}}));
  }
  // The same id as on the deltas ties the final text to the message already being streamed.
  list.push_back(
      item_step("item/completed", {{"type", "agentMessage"}, {"id", id}, {"text", whole}}));
  return list;
}

// A question that holds the turn until the user answers it.
Json question(int id) {
  // The caller's id must differ from that of other requests in the same script, as 42 does from
  // the approval's 41. The inner id "go" is the key the answer comes back under: choosing "Yes"
  // yields {"answers":{"go":{"answers":["Yes"]}}}.
  return codex_steps::request(
      id, "item/tool/requestUserInput",
      {{"threadId", "{threadId}"},
       {"turnId", "{turnId}"},
       {"itemId", "ask-1"},
       {"questions",
        Json::array({{{"id", "go"},
                      {"header", "Next step"},
                      {"question", "Shall I go on?"},
                      {"options", Json::array({{{"label", "Yes"}, {"description", "Carry on"}}})},
                      {"isOther", true}}})}});
}

// Puts the shared composer helpers and the Codex ones in front of the body, so each script sent to
// the page defines its own names afresh and keeps nothing from the call before.
std::string codex_page(const std::string& body) {
  // Some helpers need care. idle() wants a composer, no stop button and no pending card, so it
  // stays false while a card is open even if the turn is over. turnCard() takes the last of the
  // turn-change cards, or null. labelOf() reads only a button's first child, which keeps the text
  // of a shortcut's kbd element out of the label.
  return page(composer_helpers(".codex-view") + R"JS(
    const view = () => el(".codex-view");
    const userTexts = () => all(".codex-view .conversation-message.is-user .conversation-user-text").map((node) => node.textContent);
    const replies = () => all(".codex-view .conversation-message.is-assistant .conversation-markdown").map((node) => node.textContent.trim());
    const pendingCard = () => el(".codex-view .claude-card.is-pending");
    const resolutions = () => all(".codex-view .claude-card-resolution").map((node) => node.textContent);
    const statuses = () => all(".codex-view .conversation-status").map((node) => node.textContent);
    const idle = () => composer() && !stopButton() && !pendingCard();
    const commandCard = () => el(".codex-view .conversation-activity[data-activity-kind='command']");
    const turnCard = () => all(".codex-view .conversation-activity[data-message-id^='turn-changes-']").at(-1) ?? null;
    const buttonsOf = (card) => [...card.querySelectorAll(".claude-card-buttons button")];
    const labelOf = (button) => button.firstChild.textContent;
    // A one-pixel PNG dropped on the composer as the web view hands over a dragged file.
    const dropPixel = async () => {
      const png = Uint8Array.from(atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="), (c) => c.charCodeAt(0));
      const drop = new Event("drop", { bubbles: true, cancelable: true });
      Object.defineProperty(drop, "dataTransfer", { value: { files: [new File([png], "pixel.png", { type: "image/png" })], types: ["Files"], getData: () => "" } });
      composer().dispatchEvent(drop);
      await wait(() => el(".codex-view .composer-attachment-image"), 15000, "the image preview");
    };
  )JS" + body);
}

class CodexSessionJourney : public AgentTabJourney {
 protected:
  CodexSessionJourney() {
    head_ = commit_file(repository_, "notes.txt", kNotes, "Add notes", 1);
    write_fixture_file(rules_file(), kOtherRule + "\n" + kStatusRule + "\n" + kLastRule + "\n");
  }

  ~CodexSessionJourney() override { close_window(); }

  // Used both to lay down the rules and to read them back, so the two cannot point at different
  // files.
  fs::path rules_file() const { return home_.path() / ".codex" / "rules" / "default.rules"; }

  // The window on the repository with a Codex tab chosen in the agent column, its composer
  // ready.
  void open_codex_tab(const std::string& name) {
    // A fatal failure only leaves the function it happens in. The macro stops this helper, and
    // callers wrap their call in it again to stop the test as well. The lambda lets the shared
    // opening steps run their scripts with the Codex helpers.
    ASSERT_NO_FATAL_FAILURE(
        open_agent_tab(name, stand_ins_environment(codex_), "codex", "Codex",
                       [&](const std::string& body) { return in_codex(body); }));
    // The composer can be there while the session is still starting. Waiting for the status line
    // to go keeps a test's first message from being typed too early.
    in_codex(R"JS(
      await wait(() => !el(".codex-view .conversation-status-line"), 30000, "the session's start");
      return true;
    )JS");
  }

  // The default of 60 s is longer than any single wait written in the scripts below, the longest
  // being 30 s, so one stuck wait can end with its own description first. A body with several long
  // waits may need a larger value.
  Json in_codex(const std::string& body, std::chrono::milliseconds timeout = 60s) {
    return in_page_of(codex_page, body, timeout);
  }

  // The stand-in's runs once they number `count` and the last has received `lines` lines.
  std::vector<CodexRun> wait_for_runs(std::size_t count, std::size_t lines = 1) const {
    // Filled by the polling lambda, so the caller gets the snapshot of the last poll, including
    // when the time runs out. The timeout itself is not reported, which is why callers check the
    // size afterwards.
    std::vector<CodexRun> runs;
    // Looks at the run numbered `count`, not at the newest one. `count` must be at least 1,
    // because the index is count - 1. With the default of one line it returns at the first thing
    // the run receives, which may be earlier than the request a test is after.
    wait_until(
        [&] {
          runs = codex_.runs();
          return runs.size() >= count && runs[count - 1].stdin_lines.size() >= lines;
        },
        30s);
    return runs;
  }

  // The requests of that method the run received, as JSON.
  static std::vector<Json> requests_of(const CodexRun& run, const std::string& method) {
    std::vector<Json> found;
    for (const std::string& line : run.stdin_lines) {
      // The third argument turns exceptions off: a line that is not valid JSON becomes a discarded
      // value, fails is_object() and is skipped.
      Json message = Json::parse(line, nullptr, false);
      if (message.is_object() && message.value("method", "") == method) found.push_back(message);
    }
    return found;
  }

  // Each test sets the script before it opens the tab, so the script is in place by the time the
  // app-server is launched.
  ScriptedCodex codex_;
};

// Two requests hold this turn. The approval (41) stops it with half of the output shown, and the
// question (42) stops it after the reply, which leaves the turn open while the saved rule is taken
// back.
TEST_F(CodexSessionJourney, CommandAndFileChangeStreamAndOnlyOnceTakesTheSavedPatternBack) {
  const Json command = {{"type", "commandExecution"},
                        {"id", "cmd-1"},
                        {"command", "git status --short"},
                        {"cwd", repository_.string()},
                        {"status", "inProgress"}};
  // A copy with the same id "cmd-1", so the completed item finishes the card that "item/started"
  // opened. Its full output equals the two deltas joined: " M notes" and ".txt\n".
  Json finished = command;
  finished["status"] = "completed";
  finished["aggregatedOutput"] = " M notes.txt\n";
  // The order matters. The first delta comes before the approval and the second after it, so the
  // page can be checked for exactly " M notes" while the card waits, with no race against the rest
  // of the output.
  std::vector<Json> turn = {
      turn_started(),
      item_step("item/started", command),
      codex_steps::notify("item/commandExecution/outputDelta", {{"threadId", "{threadId}"},
                                                                {"turnId", "{turnId}"},
                                                                {"itemId", "cmd-1"},
                                                                {"delta", " M notes"}}),
      codex_steps::command_approval(41, "git status --short", {"git", "status"}),
      codex_steps::notify("item/commandExecution/outputDelta", {{"threadId", "{threadId}"},
                                                                {"turnId", "{turnId}"},
                                                                {"itemId", "cmd-1"},
                                                                {"delta", ".txt\n"}}),
      item_step("item/completed", finished),
      item_step("item/completed",
                {{"type", "fileChange"},
                 {"id", "change-1"},
                 {"status", "completed"},
                 {"changes", Json::array({{{"path", "notes.txt"},
                                           {"kind", "update"},
                                           {"diff",
                                            "@@ -1,3 +1,3 @@\n line one\n-line two\n+line two, "
                                            "edited\n line three\n"}}})}})};
  // The reply comes after the command and the file change, so the page showing its full text means
  // those steps have already been sent.
  for (Json& step : agent_message("msg-1", {"I checked the status ", "and edited notes.txt."}))
    turn.push_back(step);
  // The question holds the turn while "Only once" is pressed.
  turn.push_back(question(42));
  // Not reached until question 42 is answered; up to then a restart of the session would fall
  // inside the turn.
  turn.push_back(turn_completed());
  codex_.script(CodexScenario().thread_id(kThread).turn(turn));
  ASSERT_NO_FATAL_FAILURE(open_codex_tab("codex-command-rule"));

  // The approval card: the command, the proposed rule and the four answers.
  Json card = in_codex(R"JS(
    await say("check the status and fix the notes");
    const card = await wait(pendingCard, 30000, "the approval card");
    await wait(() => commandCard()?.querySelector(".conversation-activity-output")?.textContent === " M notes", 10000, "the command's output so far");
    return {
      title: card.querySelector(".claude-card-title").textContent,
      command: card.querySelector(".claude-card-command")?.textContent ?? null,
      rule: [...card.querySelectorAll(".claude-card-details div")].map((row) => row.textContent),
      buttons: buttonsOf(card).map((button) => ({ label: labelOf(button), key: button.querySelector("kbd")?.textContent ?? null })),
    };
  )JS");
  EXPECT_EQ(card["title"], "Approve command execution");
  EXPECT_EQ(card["command"], "git status --short");
  // The row's label and its value are separate nodes, and textContent joins them without a space:
  // "Native rule" followed by "Command prefix: git status".
  EXPECT_EQ(card["rule"], Json::array({"Native ruleCommand prefix: git status"}));
  // The lasting choice has no shortcut, and Reject takes Ctrl+3 although it is the fourth button.
  // A key given to the third button by mistake would show up here.
  EXPECT_EQ(card["buttons"], Json::parse(R"([
    {"label":"Approve once","key":"Ctrl+1"},{"label":"Approve session","key":"Ctrl+2"},
    {"label":"Always allow this command pattern","key":null},{"label":"Reject","key":"Ctrl+3"}])"))
      << card.dump();
  screenshots("codex-approval-card");

  // The agent edits the file while it waits; the pattern is allowed for good.
  write_fixture_file(repository_ / "notes.txt", "line one\nline two, edited\nline three\n");
  in_codex(
      R"JS(click(buttonsOf(pendingCard()).find((button) => labelOf(button) === "Always allow this command pattern")); return true;)JS");
  ASSERT_TRUE(codex_.wait_for_event("answer", 30s, 1)) << "no answer reached the app-server";
  // Still the first run, as nothing has restarted the session yet.
  std::optional<CodexRun> run = codex_.last_run();
  ASSERT_TRUE(run.has_value());
  std::vector<Json> answers = run->events_named("answer");
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(answers[0]["id"], 41);
  // The decision carries the pattern as separate words, ["git","status"], and not the whole
  // command: "--short" is not part of what is allowed.
  EXPECT_EQ(
      answers[0]["result"],
      Json::parse(
          R"({"decision":{"acceptWithExecpolicyAmendment":{"execpolicy_amendment":["git","status"]}}})"));

  // Each part of the view is waited for on its own, since the reply, the finished command and the
  // list of changed files need not be drawn together. The file list counts as ready only when it
  // has at least one name.
  Json streamed = in_codex(R"JS(
    await wait(() => replies().includes("I checked the status and edited notes.txt."), 30000, "the reply");
    await wait(() => el(".codex-view .claude-card.is-pending .claude-question"), 30000, "the question");
    await wait(() => commandCard()?.querySelector(".conversation-activity-status")?.getAttribute("aria-label") === "completed", 10000, "the finished command");
    const files = await wait(() => {
      const names = [...(turnCard()?.querySelectorAll(".conversation-file-open") ?? [])].map((node) => node.textContent);
      return names.length > 0 ? names : null;
    }, 30000, "the turn's file changes");
    return {
      user: userTexts(),
      command: commandCard().querySelector(".conversation-activity-title").textContent,
      output: commandCard().querySelector(".conversation-activity-output").textContent,
      files,
      resolutions: resolutions(),
      onlyOnce: byText(".codex-view .claude-card-buttons button", "Only once") !== undefined,
    };
  )JS");
  EXPECT_EQ(streamed["user"], Json::array({"check the status and fix the notes"}));
  EXPECT_EQ(streamed["command"], "git status --short");
  // The whole text once, which shows that the completed item's output replaced the streamed pieces
  // and was not added to them.
  EXPECT_EQ(streamed["output"], " M notes.txt\n");
  EXPECT_EQ(streamed["files"], Json::array({"notes.txt"}));
  // One resolution only: the question's card is still pending and has none yet.
  EXPECT_EQ(streamed["resolutions"], Json::array({"Always allow"}));
  EXPECT_EQ(streamed["onlyOnce"], true);
  screenshots("codex-command-and-file-change");

  // "Only once" takes the rule back at once; the session restarts only after the turn.
  Json once = in_codex(R"JS(
    click(byText(".codex-view .claude-card-buttons button", "Only once"));
    await wait(() => resolutions()[0] === "Approved once." || el(".codex-view .conversation-error"), 10000, "the card once more");
    return { resolutions: resolutions(), onlyOnce: byText(".codex-view .claude-card-buttons button", "Only once") !== undefined,
             error: el(".codex-view .conversation-error")?.textContent ?? null };
  )JS");
  // The wait above also ends when an error appears, so the error is checked first and a failure
  // names its cause without running out the time.
  EXPECT_EQ(once["error"], nullptr) << once.dump();
  // Polled, because the card may change before the file does. Comparing the whole text proves that
  // both neighbours are kept, in order, with no blank line left where the rule was.
  ASSERT_TRUE(wait_until(
      [&] { return read_fixture_file(rules_file()) == kOtherRule + "\n" + kLastRule + "\n"; }, 30s))
      << read_fixture_file(rules_file());
  EXPECT_EQ(once["resolutions"], Json::array({"Approved once."}));
  EXPECT_EQ(once["onlyOnce"], false);
  // Question 42 still holds the turn here, so a second run could only come from a restart that did
  // not wait for the end.
  EXPECT_EQ(codex_.runs().size(), 1u) << "the session restarted in the middle of the turn";

  // The question answered, the turn ends and a fresh app-server resumes the thread.
  in_codex(R"JS(
    const card = pendingCard();
    click(card.querySelector(".claude-question-option input"));
    await wait(() => !buttonsOf(card).find((button) => labelOf(button) === "Submit answers").disabled, 5000, "the answer");
    click(buttonsOf(card).find((button) => labelOf(button) === "Submit answers"));
    return true;
  )JS");
  std::vector<CodexRun> runs;
  // Waits for the resume request itself. wait_for_runs(2) would return at the new run's first
  // line, which need not be "thread/resume" yet. The size is tested first, so runs[1] is read only
  // when it exists.
  wait_until(
      [&] {
        runs = codex_.runs();
        return runs.size() >= 2 && !requests_of(runs[1], "thread/resume").empty();
      },
      30s);
  // Exactly two: the removed rule costs one restart, not several.
  ASSERT_EQ(runs.size(), 2u);
  std::vector<Json> resumed = requests_of(runs[1], "thread/resume");
  ASSERT_EQ(resumed.size(), 1u) << runs[1].stdin_bytes;
  EXPECT_EQ(resumed[0]["params"]["threadId"], kThread);
  // The first run received both answers, in order: index 0 is the approval and index 1 the
  // question. A question answered only after the restart would be missing here.
  std::vector<Json> question_answers = runs[0].events_named("answer");
  ASSERT_EQ(question_answers.size(), 2u);
  EXPECT_EQ(question_answers[1]["result"],
            Json::parse(R"({"answers":{"go":{"answers":["Yes"]}}})"));
  // Read after the restart, to show that the resumed session keeps both resolved cards in the
  // conversation and brings no error with it.
  Json after = in_codex(R"JS(
    await wait(idle, 30000, "the end of the turn");
    return { resolutions: resolutions(), error: el(".codex-view .conversation-error")?.textContent ?? null };
  )JS");
  EXPECT_EQ(after["resolutions"], Json::array({"Approved once.", "Selected: Yes"}));
  EXPECT_EQ(after["error"], nullptr) << after.dump();
  screenshots("codex-only-once");
}

// The interrupt needs a turn id, so a Stop pressed this early has to be remembered until the turn
// is known. The script never completes the turn: only the interrupt can end it.
TEST_F(CodexSessionJourney, StopBeforeTheTurnStartsInterruptsItAtItsStart) {
  // The turn starts late: Stop is pressed before "turn/started" arrives.
  codex_.script(
      CodexScenario().thread_id(kThread).turn({codex_steps::sleep(4000), turn_started()}));
  ASSERT_NO_FATAL_FAILURE(open_codex_tab("codex-stop-early"));
  // The first status may be replaced too quickly for polling to catch it. The observer is set up
  // before the message is sent and notes each new text once, in order of appearance. "afterwards"
  // is sent while the stop is still pending, so it goes to the queue.
  Json stopped = in_codex(R"JS(
    const seen = [];
    const watcher = new MutationObserver(() => statuses().forEach((text) => { if (!seen.includes(text)) seen.push(text); }));
    watcher.observe(view(), { subtree: true, childList: true, characterData: true });
    await say("a long job");
    click(await wait(stopButton, 5000, "the stop button"));
    await say("afterwards");
    await wait(() => seen.includes("Codex turn stopped."), 30000, "the stopped turn");
    watcher.disconnect();
    await wait(idle, 20000, "the end of the turn");
    const queue = el(".codex-view .claude-queue");
    return {
      seen,
      queued: [...(queue?.querySelectorAll(".claude-queue-text") ?? [])].map((node) => node.textContent),
      buttons: [...(queue?.querySelectorAll(".claude-queue-item button") ?? [])].map((node) => node.textContent),
      label: queue?.getAttribute("aria-label") ?? null,
    };
  )JS");
  // The comparison covers the order too: the notice of stopping comes first, the confirmation
  // second, and no other status in between.
  EXPECT_EQ(stopped["seen"], Json::array({"Stopping Codex turn…", "Codex turn stopped."}));
  // The queue waits after a stop: its message offers "Send".
  EXPECT_EQ(stopped["queued"], Json::array({"afterwards"}));
  // With no turn running there is nothing to steer into, so the button reads "Send" where the
  // steering journey finds "Steer".
  EXPECT_EQ(stopped["buttons"], Json::array({"Send", "×"}));
  EXPECT_EQ(stopped["label"], "Queued Codex messages");
  screenshots("codex-stopped-early");

  std::vector<CodexRun> runs = codex_.runs();
  ASSERT_EQ(runs.size(), 1u);
  std::vector<Json> interrupts = requests_of(runs[0], "turn/interrupt");
  // Exactly one: the remembered Stop must not be sent again when the turn appears.
  ASSERT_EQ(interrupts.size(), 1u) << runs[0].stdin_bytes;
  // Both ids are compared in full. kThread is pasted into the JSON text as it stands, so it must
  // not contain characters that need escaping.
  EXPECT_EQ(interrupts[0]["params"],
            Json::parse(R"({"threadId":")" + kThread + R"(","turnId":"turn-1"})"));
  // Counted after the page has gone idle: the one start is "a long job", and "afterwards" is still
  // waiting for the user.
  EXPECT_EQ(requests_of(runs[0], "turn/start").size(), 1u) << "the queued message went by itself";
}

// Question 51 sits between the two replies and keeps the turn running for as long as the test
// needs to queue a message and steer it.
TEST_F(CodexSessionJourney, QueuedMessageIsSteeredIntoTheRunningTurn) {
  std::vector<Json> turn = {turn_started()};
  for (Json& step : agent_message("msg-1", {"Working on it."})) turn.push_back(step);
  turn.push_back(question(51));
  for (Json& step : agent_message("msg-2", {"Done, docs included."})) turn.push_back(step);
  turn.push_back(turn_completed());
  codex_.script(CodexScenario().thread_id(kThread).turn(turn));
  ASSERT_NO_FATAL_FAILURE(open_codex_tab("codex-steer"));

  // The pending card proves that the turn is under way, so the second message is queued and not
  // sent. The image is dropped before that message is sent, which makes it part of the queued
  // message.
  Json queued = in_codex(R"JS(
    await say("rename the parser");
    await wait(pendingCard, 30000, "the question");
    await dropPixel();
    await say("also update the docs");
    const queue = await wait(() => el(".codex-view .claude-queue"), 10000, "the queue");
    return {
      heading: queue.querySelector(".claude-queue-heading").textContent,
      queued: [...queue.querySelectorAll(".claude-queue-text")].map((node) => node.textContent),
      buttons: [...queue.querySelectorAll(".claude-queue-item button")].map((node) => node.textContent),
    };
  )JS");
  EXPECT_EQ(queued["heading"], "Queued message");
  EXPECT_EQ(queued["queued"], Json::array({"also update the docs"}));
  EXPECT_EQ(queued["buttons"], Json::array({"Steer", "×"}));
  screenshots("codex-queued");

  // Steer has to come before Cancel. Cancelling answers the question, the script then runs on to
  // its end, and there would be no running turn left to steer into.
  Json steered = in_codex(R"JS(
    click(byText(".codex-view .claude-queue-item button", "Steer"));
    await wait(() => !el(".codex-view .claude-queue") && userTexts().includes("also update the docs"), 10000, "the steered message");
    const card = pendingCard();
    click(buttonsOf(card).find((button) => labelOf(button) === "Cancel"));
    await wait(() => replies().includes("Done, docs included."), 30000, "the end of the reply");
    await wait(idle, 20000, "the end of the turn");
    const previews = all(".codex-view .conversation-message.is-user").map((node) => node.querySelectorAll(".conversation-image-thumb").length);
    return { user: userTexts(), replies: replies(), previews };
  )JS");
  EXPECT_EQ(steered["user"], Json::array({"rename the parser", "also update the docs"}));
  // One count for each user message: none for the first, one thumbnail for the steered message, so
  // the image survived its time in the queue.
  EXPECT_EQ(steered["previews"], Json::array({0, 1}));
  EXPECT_EQ(steered["replies"], Json::array({"Working on it.", "Done, docs included."}));
  screenshots("codex-steered");

  std::vector<CodexRun> runs = wait_for_runs(1);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_TRUE(
      wait_until([&] { return !requests_of(codex_.runs()[0], "turn/steer").empty(); }, 30s));
  // Read again, because the earlier snapshot may have been taken before the steer arrived.
  runs = codex_.runs();
  std::vector<Json> steers = requests_of(runs[0], "turn/steer");
  ASSERT_EQ(steers.size(), 1u) << runs[0].stdin_bytes;
  // Names the turn the message is meant for, the same "turn-1" that the interrupt carries in the
  // stop journey.
  EXPECT_EQ(steers[0]["params"]["expectedTurnId"], "turn-1");
  const Json& input = steers[0]["params"]["input"];
  // The text comes first and the image second, as two inputs of one request.
  ASSERT_EQ(input.size(), 2u) << steers[0].dump();
  EXPECT_EQ(input[0], Json::parse(R"({"type":"text","text":"also update the docs"})"));
  EXPECT_EQ(input[1]["type"], "localImage");
  // Still only the first message's start: the steered one joined that turn and did not open
  // another.
  EXPECT_EQ(requests_of(runs[0], "turn/start").size(), 1u);
}

TEST_F(CodexSessionJourney, SlashListsSkillsAndADroppedImageGoesAsALocalImage) {
  // Written before the tab opens, so that the skill is already there when the session starts and
  // the menu is filled.
  write_fixture_file(home_.path() / ".codex" / "skills" / "deploy" / "SKILL.md",
                     "---\nname: deploy\ndescription: Ships the build\n---\nShip it.\n");
  std::vector<Json> turn = {turn_started()};
  for (Json& step : agent_message("msg-1", {"Looked at the picture."})) turn.push_back(step);
  turn.push_back(turn_completed());
  codex_.script(CodexScenario().thread_id(kThread).turn(turn));
  ASSERT_NO_FATAL_FAILURE(open_codex_tab("codex-skills-and-image"));

  // Waits for both names, since the two skills come from different sources and one may be listed
  // before the other. "/dep" then narrows the list to a single entry, which makes it certain what
  // Enter chooses.
  Json menu = in_codex(R"JS(
    const names = () => all(".codex-view .slash-menu[aria-label='Codex skills'] .slash-menu-name").map((node) => node.textContent);
    await typeIn(composer(), "/");
    const listed = await wait(() => (names().includes("/deploy") && names().includes("/review") ? names() : null), 20000, "the skills");
    fill(composer(), "/dep");
    await wait(() => names().length === 1, 5000, "the filtered menu");
    composer().dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
    const chip = await wait(() => el(".codex-view .codex-skill-chip"), 5000, "the chosen skill");
    return { listed, chip: chip.textContent, text: composer().value, open: el(".codex-view .slash-menu") !== null };
  )JS");
  // The order counts: the session's own skill stands before the one found under the home
  // directory.
  EXPECT_EQ(menu["listed"], Json::array({"/review", "/deploy"})) << menu.dump();
  EXPECT_EQ(menu["chip"], "/deploy");
  // The typed "/dep" is gone from the composer. The choice lives on in the chip alone, so it
  // cannot also be sent as text.
  EXPECT_EQ(menu["text"], "");
  EXPECT_EQ(menu["open"], false);

  Json attached = in_codex(R"JS(
    await dropPixel();
    await say("what is in this picture?");
    await wait(() => replies().includes("Looked at the picture."), 30000, "the reply");
    await wait(idle, 20000, "the end of the turn");
    return { previews: all(".codex-view .composer-attachment-image").length,
             error: el(".codex-view .conversation-error")?.textContent ?? null };
  )JS");
  EXPECT_EQ(attached["error"], nullptr) << attached.dump();
  // The previews belong to the draft and must leave the composer together with the message.
  EXPECT_EQ(attached["previews"], 0);
  screenshots("codex-skill-and-image");

  std::vector<CodexRun> runs = wait_for_runs(1);
  ASSERT_EQ(runs.size(), 1u);
  std::vector<Json> starts = requests_of(runs[0], "turn/start");
  ASSERT_EQ(starts.size(), 1u) << runs[0].stdin_bytes;
  const Json& input = starts[0]["params"]["input"];
  // Three inputs in a fixed order: the skill, the text, the image. The text is what was typed and
  // does not mention "/deploy".
  ASSERT_EQ(input.size(), 3u) << input.dump();
  EXPECT_EQ(input[0]["type"], "skill");
  EXPECT_EQ(input[0]["name"], "deploy");
  // The full path of the file written at the start of the test, so the skill is identified by more
  // than its name.
  EXPECT_EQ(input[0]["path"],
            (home_.path() / ".codex" / "skills" / "deploy" / "SKILL.md").string());
  EXPECT_EQ(input[1], Json::parse(R"({"type":"text","text":"what is in this picture?"})"));
  EXPECT_EQ(input[2]["type"], "localImage");
  // A missing path reads as "" and fails the check below with a plain message, where a direct
  // conversion would throw.
  const std::string image = input[2].value("path", "");
  // The dropped file existed only in the page's memory, so it must have been written to disk for
  // the app-server to open it. It is still there after the turn; its name is left open apart from
  // the ending.
  EXPECT_TRUE(image.ends_with(".png") && fs::is_regular_file(image)) << image;
}

TEST_F(CodexSessionJourney, QuestionsAskedInAReplyAreAnsweredAsTheNextTurn) {
  // The two shapes a question can take: one with options to pick from, and one without, answered
  // in free text. The backticks in the first title test how it is shown and how it is sent.
  const Json questions = Json::array(
      {{{"title", "Which `branch` gets the fix?"}, {"options", Json::array({"main", "release"})}},
       {{"title", "Anything else?"}}});
  // These questions are part of a finished message and not a request, so the turn completes
  // without waiting for them and there is no request id to answer.
  std::vector<Json> turn = {turn_started(),
                            item_step("item/completed", {{"type", "agentMessage"},
                                                         {"id", "msg-1"},
                                                         {"text", "Before I push, two questions."},
                                                         {"asyncQuestions", questions}}),
                            turn_completed()};
  codex_.script(CodexScenario().thread_id(kThread).turn(turn));
  ASSERT_NO_FATAL_FAILURE(open_codex_tab("codex-async-questions"));

  // What the card shows is read before anything is filled in, which is why `disabled` is expected
  // to be true. The text goes in through the prototype's own value setter, followed by an input
  // event, because a UI framework may put its own value property on the element and miss a plain
  // assignment.
  Json asked = in_codex(R"JS(
    await say("push the fix");
    const card = await wait(() => el(".codex-view .codex-async-questions.is-pending"), 30000, "the questions");
    // The open card is pending as a request card is: the turn's end is the stop button's going.
    await wait(() => !stopButton(), 20000, "the end of the turn");
    const send = () => byText(".codex-view .codex-async-questions button", "Send answer");
    const shown = {
      title: card.querySelector(".claude-card-title").textContent,
      questions: [...card.querySelectorAll(".claude-question-question")].map((node) => node.textContent),
      code: card.querySelector(".claude-question-question code")?.textContent ?? null,
      options: [...card.querySelectorAll(".claude-question-option")].map((node) => node.textContent),
      disabled: send().disabled,
    };
    click([...card.querySelectorAll(".claude-question-option")].find((node) => node.textContent === "release").querySelector("input"));
    const answer = card.querySelector("input[aria-label='Your answer']");
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    setter.call(answer, "Tag it too");
    answer.dispatchEvent(new Event("input", { bubbles: true }));
    await wait(() => !send().disabled, 5000, "every answer");
    return shown;
  )JS");
  EXPECT_EQ(asked["title"], "Codex is asking for input");
  // The backticks are missing because textContent reads the rendered title, where `branch` has
  // become a code element.
  EXPECT_EQ(asked["questions"], Json::array({"Which branch gets the fix?", "Anything else?"}));
  EXPECT_EQ(asked["code"], "branch");
  // The script gives two options; the card adds the third for an answer in the user's own words.
  EXPECT_EQ(asked["options"], Json::array({"main", "release", "Do this instead:"}));
  EXPECT_EQ(asked["disabled"], true);
  screenshots("codex-async-questions");

  Json answered = in_codex(R"JS(
    click(byText(".codex-view .codex-async-questions button", "Send answer"));
    await wait(() => replies().includes("Hello from Codex."), 30000, "the next turn's reply");
    await wait(idle, 20000, "the end of the next turn");
    return { user: userTexts(), card: el(".codex-view .codex-async-questions .claude-card-resolution")?.textContent ?? null,
             error: el(".codex-view .conversation-error")?.textContent ?? null };
  )JS");
  EXPECT_EQ(answered["error"], nullptr) << answered.dump();
  // Each line is built from a number, the title as it was sent, backticks included, and the
  // answer: "release" for the first and "Tag it too" for the second.
  const std::string text =
      "1. Which `branch` gets the fix?: release\n2. Anything else?: Tag it too";
  EXPECT_EQ(answered["user"], Json::array({"push the fix", text}));
  EXPECT_EQ(answered["card"], "Answered");

  std::vector<CodexRun> runs = wait_for_runs(1);
  ASSERT_EQ(runs.size(), 1u);
  std::vector<Json> starts = requests_of(runs[0], "turn/start");
  // Index 0 is "push the fix" and index 1 the answers. They travel as one text input that equals
  // the message shown to the user.
  ASSERT_EQ(starts.size(), 2u) << runs[0].stdin_bytes;
  EXPECT_EQ(starts[1]["params"]["input"], Json::array({{{"type", "text"}, {"text", text}}}))
      << starts[1].dump();
  // The first turn was already over, so the answers must open a new one and not be steered.
  EXPECT_TRUE(requests_of(runs[0], "turn/steer").empty());
}

// Text a sub-agent's thread writes before the sub-agent has told its name shows as "Codex ·
// Agent"; once its activity item names it, that text carries the name too.
TEST_F(CodexSessionJourney, ASubAgentsEarlyTextTakesItsNameOnceKnown) {
  // Different from kThread, which is how the text below is known to belong to a sub-agent although
  // it carries the root turn's id.
  const std::string sub = "thr_sub_runner";
  // The sleep gives the page 2.5 s to show the text while its writer has no name; without it the
  // first label could be replaced before it is read. The activity item is sent on the root thread
  // and points to the sub-agent through its own threadId. The last part of agentPath,
  // "test_runner", becomes the label "test runner".
  std::vector<Json> turn = {
      turn_started(),
      codex_steps::notify("item/agentMessage/delta", {{"threadId", sub},
                                                      {"turnId", "{turnId}"},
                                                      {"itemId", "sub-msg-1"},
                                                      {"delta", "Looking at the test folder."}}),
      codex_steps::sleep(2500),
      item_step("item/started", {{"type", "subAgentActivity"},
                                 {"id", "sub-activity-1"},
                                 {"threadId", sub},
                                 {"agentPath", "root/workers/test_runner"},
                                 {"instruction", "Run the unit tests"},
                                 {"status", "inProgress"}})};
  for (Json& step : agent_message("msg-root", {"The runner is on it."})) turn.push_back(step);
  turn.push_back(turn_completed());
  codex_.script(CodexScenario().thread_id(kThread).turn(turn));
  ASSERT_NO_FATAL_FAILURE(open_codex_tab("codex-subagent-named"));
  // Returns as soon as the first pill appears, to read its label within the pause.
  Json unnamed = in_codex(R"JS(
    await say("run the tests through a helper");
    const pill = await wait(() => all(".codex-view .conversation-list .subagent-pill")[0], 30000, "the sub-agent's text");
    return pill.dataset.subagentLabel;
  )JS");
  EXPECT_EQ(unnamed, "Codex · Agent");
  // The length is checked first because every() is true for an empty list, which would let the
  // wait pass with no pill drawn.
  Json named = in_codex(R"JS(
    await wait(() => replies().some((text) => text.includes("The runner is on it.")), 30000, "the root reply");
    const labels = () => all(".codex-view .conversation-list .subagent-pill").map((node) => node.dataset.subagentLabel);
    await wait(() => labels().length > 0 && labels().every((label) => label === "Codex · test runner"), 10000, "the named text");
    return { labels: labels(), roster: all(".codex-view .agent-roster .subagent-pill").map((node) => node.dataset.subagentLabel) };
  )JS");
  // A single label: the early text was renamed in place, with no second pill beside it.
  EXPECT_EQ(named["labels"], Json::array({"Codex · test runner"}));
  // The roster lists the same sub-agent once, so naming it does not leave an unnamed entry behind.
  EXPECT_EQ(named["roster"], Json::array({"Codex · test runner"}));
  screenshots("codex-subagent-named");
}

}  // namespace
}  // namespace vellumark::e2e
