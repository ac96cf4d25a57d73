// Reading an agent conversation tried as a new user would, in the real window with a scripted
// stand-in Claude Code: Ctrl+F in a long conversation opens its find bar (not the history
// search), marks every match and steps through them; text selected with the pointer stays inside
// the conversation, a right-click offers "Comment to Claude", whose comment goes to Claude as a
// reference to the selection, and "Copy", which puts the selection on the clipboard as
// Markdown. In both themes.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agent_journey_steps.h"
#include "pointer_steps.h"
#include "support/stand_in_claude.h"
#include "window_session.h"
#include "x_clipboard.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace steps = testing::claude_steps;
using testing::ClaudeScenario;
using testing::ScriptedClaude;

// Every scenario in these tests announces this session id, and delegated_task writes the same one
// into the lines it builds by hand, so that those lines belong to the conversation the tab is
// showing. A different id in either place would split them.
const std::string kConversation = "9b1f3c52-04de-4a7e-8c3b-6d2e5f7a8b90";

// The page helpers of the Claude tab and its conversation.
std::string conversation_page(const std::string& body) {
  // The body goes last, after the shared page helpers, the composer helpers bound to
  // ".claude-view" and the ones defined here, so it can call them all. Matches are read from the
  // CSS highlight registry, not from elements: the current match sits in
  // "conversation-find-active" and the rest in "conversation-find-match", and a name that is not
  // registered counts as 0. activeInView answers false while there is no active range, so it can
  // be polled, and it needs the whole height of the match inside the scroller.
  return page(composer_helpers(".claude-view") + R"JS(
    const replyNodes = () => all(".claude-view .conversation-message.is-assistant .conversation-markdown");
    const idle = () => composer() && !stopButton();
    const scroller = () => el(".claude-view .conversation-scroller");
    const findInput = () => el(".claude-view .conversation-find-input");
    const counter = () => el(".claude-view .conversation-find-count")?.textContent ?? null;
    const marks = (name) => (CSS.highlights.get(name)?.size ?? 0);
    // The active mark stands inside the conversation's visible part.
    const activeInView = () => {
      const range = [...(CSS.highlights.get("conversation-find-active") ?? [])][0];
      if (!range) return false;
      const box = range.getBoundingClientRect();
      const view = scroller().getBoundingClientRect();
      return box.top >= view.top && box.bottom <= view.bottom;
    };
    const activeText = () => {
      const range = [...(CSS.highlights.get("conversation-find-active") ?? [])][0];
      return range ? range.startContainer.textContent : null;
    };
  )JS" + body);
}

class AgentConversationJourney : public AgentTabJourney {
 protected:
  // head_ must name the newest commit, since opening the repository expects that row to be
  // selected. A test that commits again before opening has to store the new id here, as the one
  // with "long.txt" does.
  AgentConversationJourney() {
    head_ = commit_file(repository_, "notes.txt", kNotes, "Add notes", 1);
  }
  ~AgentConversationJourney() override { close_window(); }

  // `selected`: the history row selected when the repository opens, when not its head commit.
  void open_claude_tab(const std::string& name, const std::string& selected = {}) {
    // The shared opener gets in_tab as a callback, so the scripts it runs have this file's page
    // helpers and the default time limit. An empty `selected` stands for the head commit; a
    // repository with uncommitted changes needs the draft row's id instead.
    open_agent_tab(
        name, stand_ins_environment(claude_), "claude", "Claude",
        [&](const std::string& body) { return in_tab(body); }, selected);
  }

  // The limit covers the whole body, so the waits inside should add up to less than it, letting an
  // inner wait give up before the script as a whole does. The roster test comes closest: 30 s, 20
  // s and 5 s make 55 s of the 60 s.
  Json in_tab(const std::string& body, std::chrono::milliseconds timeout = 60s) {
    return in_page_of(conversation_page, body, timeout);
  }

  // The screen point of a point of the page that the body returns as {x, y}.
  ScreenPoint screen_point(const std::string& body) {
    // The page's coordinates are added to the main window's position, taking one CSS pixel as one
    // screen pixel and the page's corner as the window's. Fractions are cut off: x 100.7 in a
    // window at 50 gives 150. With no main window, or a body that returned no x, the answer is an
    // empty point, so a caller should check it before pressing there, as the drag test does.
    Json point = in_tab(body);
    auto main = session_->x().window_with_role("main");
    if (!main || !point.contains("x")) return {};
    return {main->x + static_cast<int>(point["x"].get<double>()),
            main->y + static_cast<int>(point["y"].get<double>())};
  }

  ScriptedClaude claude_;
};

// Sixty paragraphs, the word to find in three of them, far apart.
std::string long_reply() {
  // The blank line after each sentence makes every one a Markdown paragraph of its own. That
  // matters to activeText, which returns the whole text node a match starts in: the tests compare
  // it with one full sentence to tell which paragraph was reached.
  std::string text;
  for (int paragraph = 1; paragraph <= 60; ++paragraph) {
    text += "Paragraph " + std::to_string(paragraph) + " explains one more step of the plan";
    // Three matches give the counter its "/3". They lie near the top, in the middle and near the
    // end, so that stepping between them has to scroll.
    if (paragraph == 3 || paragraph == 30 || paragraph == 58) text += " and hides the Needle";
    text += ".\n\n";
  }
  return text;
}

// The steps build on one another through the find bar's state: the counter goes from "Find" to
// 1/3, 2/3, back round to 3/3, then "No results". After each key the test waits for the new
// counter before it reads marks or text, because the page answers the key in its own time.
TEST_F(AgentConversationJourney, FindInALongConversationStepsThroughItsMatches) {
  claude_.script(ClaudeScenario().session_id(kConversation).turn({steps::reply(long_reply())}));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("agent-find"));
  in_tab(R"JS(
    await say("write a long plan");
    await wait(() => replyNodes().some((node) => node.textContent.includes("Paragraph 60")), 30000, "the long reply");
    await wait(idle, 20000, "the end of the turn");
    return true;
  )JS");

  // The keys go to the conversation: the pointer presses it first.
  click_on(*session_, *pointer_, ".claude-view .conversation-scroller");
  // A chord goes to whatever has the focus, so Ctrl+F may be pressed only once the conversation
  // holds it. Pressed earlier, it could reach the history, whose search answers the same keys, and
  // the check below would fail for the wrong reason.
  in_tab(
      R"JS(await wait(() => document.activeElement === scroller(), 5000, "the conversation's focus"); return true;)JS");
  keyboard_->chord({XK_Control_L, XK_f});
  Json opened = in_tab(R"JS(
    await wait(() => findInput() && document.activeElement === findInput(), 5000, "the focused find bar");
    return { placeholder: findInput().placeholder, counter: counter(), historySearch: !!el(".history-search-input") };
  )JS");
  EXPECT_EQ(opened["placeholder"], "Find in conversation");
  // With nothing typed yet the counter shows the word "Find" and no numbers.
  EXPECT_EQ(opened["counter"], "Find");
  EXPECT_EQ(opened["historySearch"], false)
      << "Ctrl+F in the conversation opened the history search";

  // Typed in lower case while the reply says "Needle", so three matches also show that the search
  // ignores case. The letters land in the find bar because the script above waited for its focus.
  keyboard_->type("needle");
  Json first = in_tab(R"JS(
    await wait(() => counter() === "1/3", 5000, "three matches");
    await wait(activeInView, 5000, "the first match in view");
    return { others: marks("conversation-find-match"), active: activeText() };
  )JS");
  // Two and not three: the current match is held in the other highlight, so 2 others and 1 active
  // make the 3 of the counter.
  EXPECT_EQ(first["others"], 2);
  EXPECT_EQ(first["active"],
            "Paragraph 3 explains one more step of the plan and hides the Needle.");

  keyboard_->chord({XK_Return});
  Json second = in_tab(R"JS(
    await wait(() => counter() === "2/3", 5000, "the second match");
    await wait(activeInView, 5000, "the second match in view");
    return { active: activeText(), scrolled: scroller().scrollTop > 0 };
  )JS");
  EXPECT_EQ(second["active"],
            "Paragraph 30 explains one more step of the plan and hides the Needle.");
  // An offset above 0, with the match in view, shows that the conversation was really scrolled and
  // that paragraph 30 did not simply fit on the first screenful.
  EXPECT_EQ(second["scrolled"], true);
  screenshots("agent-find");

  // Backwards past the first wraps to the last.
  keyboard_->chord({XK_Shift_L, XK_Return});
  // The press before this one goes from 2/3 back to 1/3; this one passes the start and lands on
  // 3/3, in paragraph 58.
  keyboard_->chord({XK_Shift_L, XK_Return});
  Json wrapped = in_tab(R"JS(
    await wait(() => counter() === "3/3", 5000, "the last match");
    await wait(activeInView, 5000, "the last match in view");
    return { active: activeText() };
  )JS");
  EXPECT_EQ(wrapped["active"],
            "Paragraph 58 explains one more step of the plan and hides the Needle.");

  // The letter is added to the query already in the bar, making "needlex", which the reply does
  // not contain.
  keyboard_->type("x");
  // Both highlights are added up, so a current match left over from the earlier query would fail
  // this as surely as leftover ordinary ones.
  EXPECT_EQ(
      in_tab(
          R"JS(await wait(() => counter() === "No results", 5000, "no results"); return marks("conversation-find-match") + marks("conversation-find-active");)JS"),
      0);
  screenshots("agent-find-no-results");

  keyboard_->chord({XK_Escape});
  Json closed = in_tab(R"JS(
    await wait(() => !findInput(), 5000, "the find bar to close");
    return { marks: marks("conversation-find-match") + marks("conversation-find-active"), stillRunning: !!stopButton() };
  )JS");
  // The marks live in the document's highlight registry and not inside the bar, so removing the
  // bar does not clear them by itself; closing has to do that as well.
  EXPECT_EQ(closed["marks"], 0);
  EXPECT_EQ(closed["stillRunning"], false);
}

// One reply with a heading, bold text, inline code, a list and a link, so that copying it has to
// rebuild each of these kinds of Markdown from the rendered page.
const std::string kFindings =
    "## Findings\n\nThe parser **drops** the last line of `notes` files.\n\n- first cause\n- "
    "second "
    "cause\n\nSee [the guide](https://example.com/guide) for details.";

TEST_F(AgentConversationJourney, SelectedReplyTextIsCommentedToClaudeAndCopiedAsMarkdown) {
  // The first turn answers the typed question and the second answers the comment made on the
  // selection. The order matters, because each message sent uses up the next turn.
  claude_.script(ClaudeScenario()
                     .session_id(kConversation)
                     .turn({steps::reply(kFindings)})
                     .turn({steps::reply("Because the loop stops early.")}));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("agent-selection"));
  in_tab(R"JS(
    await say("what did you find?");
    await wait(() => replyNodes().some((node) => node.textContent.includes("for details.")), 30000, "the reply");
    await wait(idle, 20000, "the end of the turn");
    return true;
  )JS");

  // A pointer selection from the heading dragged down past the conversation, onto the composer.
  ScreenPoint from = screen_point(R"JS(
    const heading = replyNodes().at(-1).querySelector("h2");
    const box = heading.getBoundingClientRect();
    return { x: box.left + 1, y: box.top + box.height / 2 };
  )JS");
  // The drag starts one pixel inside the heading's left edge, to take in its first letter, and
  // ends on the composer, which is outside the conversation list. Only such an end point can show
  // whether the selection is held back.
  ScreenPoint to = on_screen(*session_, ".claude-view .claude-composer-text");
  // screen_point gives an empty point when it cannot place the heading; dragging from there would
  // select something else and blur the cause of the failure.
  ASSERT_NE(from.x, 0);
  pointer_->drag(from.x, from.y, to.x, to.y);
  Json kept = in_tab(R"JS(
    const selection = window.getSelection();
    const list = el(".claude-view .conversation-list");
    return {
      text: selection.toString().trim().slice(0, 8),
      inside: list.contains(selection.anchorNode) && list.contains(selection.focusNode),
    };
  )JS");
  // "Findings" is eight letters long, hence the slice of eight: the selection has to begin with
  // the whole heading, whatever else it takes in further down.
  EXPECT_EQ(kept["text"], "Findings");
  EXPECT_EQ(kept["inside"], true) << "the selection reached outside the conversation";

  // A right-click on the selection: its menu.
  ScreenPoint on_heading = screen_point(R"JS(
    const box = replyNodes().at(-1).querySelector("h2").getBoundingClientRect();
    return { x: box.left + box.width / 4, y: box.top + box.height / 2 };
  )JS");
  pointer_->click(on_heading.x, on_heading.y, 3);
  Json menu = in_tab(R"JS(
    const menu = await wait(() => el(".conversation-selection-menu"), 5000, "the selection menu");
    return [...menu.querySelectorAll("button")].map((button) => button.textContent);
  )JS");
  EXPECT_EQ(menu, Json::array({"Comment to Claude", "Copy"}));
  screenshots("agent-selection-menu");

  click_text(*session_, *pointer_, ".conversation-selection-menu button", "Comment to Claude");
  // The script also waits for the text area's focus, since the word typed next goes to the focused
  // element.
  Json popover = in_tab(R"JS(
    const box = await wait(() => el(".conversation-comment-popover"), 5000, "the comment popover");
    const area = box.querySelector("textarea");
    await wait(() => document.activeElement === area, 5000, "the comment's focus");
    return {
      title: box.querySelector(".conversation-comment-title").textContent,
      placeholder: area.placeholder,
      button: box.querySelector(".conversation-comment-buttons button").textContent,
      menu: !!el(".conversation-selection-menu"),
    };
  )JS");
  EXPECT_EQ(popover["title"], "Comment to Claude");
  EXPECT_EQ(popover["placeholder"], "type your question here");
  EXPECT_EQ(popover["button"], "Ask");
  EXPECT_EQ(popover["menu"], false);
  keyboard_->type("why");
  screenshots("agent-comment-popover");
  keyboard_->chord({XK_Return});

  // The count is 2 because the opening question was the first user message; waiting for one would
  // return that question and not the comment.
  auto sent = claude_.wait_for_event("user_message", 30s, 2);
  ASSERT_TRUE(sent.has_value()) << "the comment never reached Claude Code";
  const std::string text = (*sent)["text"].get<std::string>();
  // The message starts with the selection as a Markdown quote, so the heading "## Findings"
  // arrives as "> ## Findings", and ends with the typed note after "Reply: ". The middle is left
  // unchecked, as it depends on how far down the drag selected.
  EXPECT_TRUE(text.starts_with("Response excerpt:\n> ## Findings\n")) << text;
  EXPECT_TRUE(text.ends_with("\n\nReply: why")) << text;
  Json card = in_tab(R"JS(
    await wait(() => all(".claude-view .conversation-message.is-user").length === 2, 10000, "the comment in the conversation");
    await wait(() => replyNodes().some((node) => node.textContent.includes("Because the loop stops early.")), 30000, "the answer");
    return { popover: !!el(".conversation-comment-popover"), shown: all(".claude-view .conversation-message.is-user").at(-1).textContent };
  )JS");
  EXPECT_EQ(card["popover"], false);
  EXPECT_NE(card["shown"].get<std::string>().find("Response excerpt"), std::string::npos)
      << card.dump();
  screenshots("agent-comment-sent");

  // The whole first reply selected, copied from the menu: Markdown on the clipboard.
  in_tab(R"JS(
    const range = document.createRange();
    range.selectNodeContents(replyNodes()[0]);
    window.getSelection().removeAllRanges();
    window.getSelection().addRange(range);
    return true;
  )JS");
  // From here the first reply is picked by index 0. The answer to the comment is now the last one,
  // so at(-1), used earlier in this test, would find the wrong message.
  ScreenPoint on_reply = screen_point(R"JS(
    const box = replyNodes()[0].querySelector("h2").getBoundingClientRect();
    return { x: box.left + box.width / 4, y: box.top + box.height / 2 };
  )JS");
  pointer_->click(on_reply.x, on_reply.y, 3);
  in_tab(
      R"JS(await wait(() => el(".conversation-selection-menu"), 5000, "the selection menu"); return true;)JS");
  click_text(*session_, *pointer_, ".conversation-selection-menu button", "Copy");
  // The same characters as kFindings, only split differently across the literals: the copied
  // selection must turn back into exactly the Markdown that Claude sent.
  const std::string markdown =
      "## Findings\n\nThe parser **drops** the last line of `notes` files.\n\n- first cause\n- "
      "second cause\n\nSee [the guide](https://example.com/guide) for details.";
  // The clipboard is polled because the copy finishes some time after the click. An absent
  // clipboard text compares unequal to the string, so it just means another try until the 5 s are
  // over.
  EXPECT_TRUE(wait_until([&] { return clipboard_text(session_->display()) == markdown; }, 5s))
      << clipboard_text(session_->display()).value_or("(no clipboard)");
}

// An "Agent" tool use of Claude Code and, when given, its result.
std::vector<Json> delegated_task(const std::string& id, const std::string& description,
                                 const std::string& prompt, const std::string& result) {
  // The two lines are tied together by `id`: the assistant's tool_use carries it and the user's
  // tool_result repeats it as tool_use_id. Ids must therefore differ between tasks in one turn.
  // The null parent_tool_use_id puts both lines in the main conversation and not inside a
  // sub-agent's. For id "toolu_tests" the assistant message is called "msg_toolu_tests".
  return {
      steps::line(
          {{"type", "assistant"},
           {"message",
            {{"id", "msg_" + id},
             {"type", "message"},
             {"role", "assistant"},
             {"content",
              Json::array({{{"type", "tool_use"},
                            {"id", id},
                            {"name", "Agent"},
                            {"input", {{"description", description}, {"prompt", prompt}}}}})}}},
           {"session_id", kConversation},
           {"parent_tool_use_id", nullptr}}),
      steps::line(
          {{"type", "user"},
           {"message",
            {{"role", "user"},
             {"content",
              Json::array({{{"type", "tool_result"}, {"tool_use_id", id}, {"content", result}}})}}},
           {"session_id", kConversation},
           {"parent_tool_use_id", nullptr}})};
}

// The two tasks differ in what their results say. One result only reports that an agent was
// launched, so that agent counts as working; the other holds the finished answer, so its agent is
// completed.
TEST_F(AgentConversationJourney, TheRosterListsTwoSubAgentsWithTheirStatusAndInstruction) {
  std::vector<Json> turn =
      delegated_task("toolu_explore", "Explore the parser", "Read src/parser and list its states.",
                     "Async agent launched successfully.");
  // The loop keeps the returned vector alive until it ends, so its steps can be moved out instead
  // of copied. They follow the first task's lines, and the closing reply follows them, all within
  // one turn.
  for (Json& step : delegated_task("toolu_tests", "Write the tests",
                                   "Add cases for the last line of a file.", "Added four cases."))
    turn.push_back(std::move(step));
  turn.push_back(steps::reply("Two agents are on it."));
  claude_.script(ClaudeScenario().session_id(kConversation).turn(turn));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("agent-roster"));
  Json roster = in_tab(R"JS(
    await say("split the work");
    await wait(() => replyNodes().some((node) => node.textContent.includes("Two agents are on it.")), 30000, "the reply");
    await wait(idle, 20000, "the end of the turn");
    const box = await wait(() => el(".claude-view .agent-roster"), 5000, "the roster");
    return {
      title: box.querySelector(".agent-roster-title").textContent,
      pills: [...box.querySelectorAll(".subagent-pill")].map((pill) => pill.textContent + (pill.classList.contains("running") ? " (working)" : "")),
    };
  )JS");
  EXPECT_EQ(roster["title"], "Agents in this session");
  // The turn has ended by now, and yet the first agent is still marked as working: its status
  // comes from its own result and not from the state of the conversation.
  EXPECT_EQ(roster["pills"], Json::array({"Explore the parser (working)", "Write the tests"}));

  click_text(*session_, *pointer_, ".agent-roster-pill", "Write the tests");
  Json finished = in_tab(R"JS(
    const detail = await wait(() => el(".agent-roster-detail"), 5000, "the chosen agent");
    return { status: detail.querySelector(".agent-roster-status").textContent, instruction: detail.querySelector(".agent-roster-instruction").textContent };
  )JS");
  EXPECT_EQ(finished["status"], "Completed");
  EXPECT_EQ(finished["instruction"], "Add cases for the last line of a file.");
  screenshots("agent-roster");

  click_text(*session_, *pointer_, ".agent-roster-pill", "Explore the parser");
  // The detail box is already on screen for the other agent, so waiting for the box alone could
  // read the old instruction. The status changing to "Working" shows that the new choice has
  // arrived.
  Json working = in_tab(R"JS(
    await wait(() => el(".agent-roster-status")?.textContent === "Working", 5000, "the working agent");
    return el(".agent-roster-instruction").textContent;
  )JS");
  EXPECT_EQ(working, "Read src/parser and list its states.");
}

// A new tab starts its session again in the empty origin chosen on its start surface.
TEST_F(AgentConversationJourney, ANewTabStartsInTheEmptyOriginChosenOnItsStartSurface) {
  claude_.script(ClaudeScenario().session_id(kConversation).turn({steps::reply("Hello.")}));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("agent-origin-picker"));
  Json running = in_tab(R"JS(
    const own = await wait(() => el(".claude-view .agent-active-sessions li"), 10000, "the running sessions");
    return [...own.children].map((part) => part.textContent);
  )JS");
  // The size is asserted before the parts are read: indexing past the end of a JSON array here
  // would add nulls, and turning one into a string would throw instead of failing with the dump.
  ASSERT_EQ(running.size(), 4u) << running.dump();
  EXPECT_EQ(running[0], "This session");
  EXPECT_EQ(running[1], "repo");
  // The process number changes with each run, so only its prefix can be compared.
  EXPECT_TRUE(running[3].get<std::string>().starts_with("PID ")) << running.dump();
  Json picker = in_tab(R"JS(
    const button = await wait(() => el(".claude-view .origin-picker .origin-menu-button"), 10000, "the origin picker");
    const name = button.textContent;
    click(button);
    const menu = await wait(() => el(".origin-picker .origin-menu-list"), 5000, "its menu");
    return { name, items: [...menu.querySelectorAll("button, p")].map((node) => node.textContent) };
  )JS");
  EXPECT_EQ(picker["name"], "repo");
  // The second entry is a paragraph and not a button, which is why the script collects both kinds
  // of element. It appears because this window has a single repository open.
  EXPECT_EQ(picker["items"], Json::array({"Empty origin", "No other open repositories"}));
  screenshots("agent-origin-picker");

  click_text(*session_, *pointer_, ".origin-picker .origin-menu-list button", "Empty origin");
  Json moved = in_tab(R"JS(
    await wait(() => el(".claude-view .origin-picker .origin-menu-button")?.textContent === "Empty origin", 15000, "the empty origin");
    return { tab: el(".agent-tab.active")?.textContent ?? null };
  )JS");
  EXPECT_NE(moved["tab"].get<std::string>().find("new"), std::string::npos) << moved.dump();
  // The session starts again in the empty origin's folder.
  std::vector<testing::ClaudeRun> runs;
  // Only the newest run counts, since the session that first ran in the repository may be listed
  // before it. The emptiness check has to come first, because back() on an empty vector is
  // undefined. `runs` is declared outside the lambda so that the failure message can print the
  // folders last seen.
  EXPECT_TRUE(wait_until(
      [&] {
        runs = claude_.conversation_runs();
        return !runs.empty() && runs.back().cwd.filename() == "empty-agent-origin";
      },
      20s))
      << [&] {
           std::string all;
           for (const auto& run : runs) all += run.cwd.string() + " ";
           return all;
         }();
  in_tab(
      R"JS(await say("hi there"); await wait(() => replyNodes().length === 1, 30000, "the reply"); return true;)JS");
  Json header = in_tab(R"JS(
    const line = await wait(() => el(".claude-view .agent-conversation-origin"), 10000, "the header line");
    return { text: line.textContent, move: !!line.querySelector(".change-origin"), error: el(".claude-view .conversation-error")?.textContent ?? null };
  )JS");
  // The script returns null when there is no error element, and a JSON null equals nullptr.
  EXPECT_EQ(header["error"], nullptr) << "the empty origin was read as a repository";
  // The arrow at the end belongs to the origin's menu button: textContent joins the text of
  // everything inside the line.
  EXPECT_EQ(header["text"], "Conversation origin: Empty origin⌄") << header.dump();
  screenshots("agent-origin-empty");
}

// A conversation moved to another open repository from the menu of its header line.
TEST_F(AgentConversationJourney, AConversationMovesToAnotherOpenRepository) {
  const auto other = place_.path() / "other";
  init_fixture_repository(other);
  const std::string other_head = commit_file(other, "readme.txt", "other\n", "Add readme", 1);
  claude_.script(ClaudeScenario().session_id(kConversation).turn({steps::reply("Hello.")}));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("agent-origin-move"));
  in_tab(
      R"JS(await say("hi there"); await wait(() => replyNodes().length === 1, 30000, "the reply"); await wait(idle, 20000, "the end of the turn"); return true;)JS");

  ASSERT_NO_FATAL_FAILURE(open_repository(*session_, other, other_head, {}));
  // Opening the second repository brought its tab to the front, so the test goes back to the
  // first, where the conversation is.
  click_on(*session_, *pointer_, tab_selector(repository_));
  Json menu = in_tab(R"JS(
    const line = await wait(() => el(".claude-view .agent-conversation-origin .change-origin"), 20000, "the change-origin menu");
    const button = line.querySelector(".origin-menu-button");
    const title = button.title;
    click(button);
    const list = await wait(() => line.querySelector(".origin-menu-list"), 5000, "its list");
    return { title, items: [...list.querySelectorAll("button")].map((item) => item.textContent + (item.getAttribute("aria-checked") === "true" ? " (current)" : "")) };
  )JS");
  EXPECT_EQ(menu["title"], "Change conversation origin");
  // "(current)" is added by the script for an entry whose aria-checked is "true"; it is not part
  // of the menu's own text.
  EXPECT_EQ(menu["items"], Json::array({"repo (current)", "other"}));
  screenshots("agent-origin-menu");

  click_text(*session_, *pointer_, ".change-origin .origin-menu-list button", "other");
  Json moved = in_tab(R"JS(
    await wait(() => el(".claude-view .agent-origin-repository")?.textContent === "other", 10000, "the new origin");
    return { stored: JSON.parse(localStorage.getItem("vellumark:agent-session-origins") ?? "{}"), tab: el(".agent-tab.active")?.textContent ?? null };
  )JS");
  // The header shows only the folder's name, "other", but what is stored must hold the full path,
  // which tells apart two repositories with the same name.
  EXPECT_NE(moved["stored"].dump().find(other.string()), std::string::npos) << moved.dump();
  EXPECT_NE(moved["tab"].get<std::string>().find("other"), std::string::npos) << moved.dump();
  screenshots("agent-origin-moved");

  // The origin's button shows that repository.
  click_on(*session_, *pointer_, ".claude-view .agent-origin-repository");
  // dump() turns the selector into a quoted JavaScript string, so quotes inside it cannot end the
  // literal early. The optional call lets the wait go on while the tab is not found, instead of
  // throwing.
  EXPECT_EQ(
      in_tab(
          "await wait(() => el(" + Json(tab_selector(other)).dump() +
          R"JS()?.getAttribute("aria-selected") === "true", 10000, "the other repository's tab"); return true;)JS"),
      true);
}

// "Steer agent" on text selected in the diff hands it, with a note, to the Claude tab.
TEST_F(AgentConversationJourney, SteerAgentFromADiffSelectionSendsItToClaude) {
  claude_.script(ClaudeScenario().session_id(kConversation).turn({steps::reply("Looks safe.")}));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("agent-steer-diff"));
  // Written only after the tab is open. The repository was still unchanged while it opened, so its
  // head row was the selected one, as open_claude_tab expects by default; an earlier edit would
  // have selected the draft row.
  testing::write_file(repository_ / "notes.txt", "line one\nline 2 changed\nline three\n");
  const std::string row =
      ".draft-section[data-section='unstaged'] .draft-row.file[data-path='notes.txt']";
  // The file was changed on disk behind the window's back, so its row appears only after the
  // window has read the status again.
  in_tab("await wait(() => el(" + Json(row).dump() + "), 30000, 'the changed file'); return true;");
  click_on(*session_, *pointer_, row + " .draft-row-name");
  in_tab(R"JS(
    const code = await wait(() => el(".review-overlay .patch-line.addition .patch-code"), 20000, "the added line");
    const range = document.createRange();
    range.selectNodeContents(code);
    window.getSelection().removeAllRanges();
    window.getSelection().addRange(range);
    return true;
  )JS");
  click_on(*session_, *pointer_, ".review-overlay .patch-line.addition .patch-code", 3);
  in_tab(
      R"JS(await wait(() => el(".conversation-selection-menu"), 5000, "the diff's menu"); return true;)JS");
  screenshots("agent-steer-menu");
  click_text(*session_, *pointer_, ".conversation-selection-menu button", "Steer agent");
  in_tab(R"JS(
    const box = await wait(() => el(".conversation-comment-popover"), 5000, "the note");
    await wait(() => document.activeElement === box.querySelector("textarea"), 5000, "the note's focus");
    return true;
  )JS");
  keyboard_->type("is this safe");
  screenshots("agent-steer-note");
  keyboard_->chord({XK_Return});

  // The count is 1 here: nothing was said in this tab before, so the steered selection is the
  // first message of the conversation.
  auto sent = claude_.wait_for_event("user_message", 30s, 1);
  ASSERT_TRUE(sent.has_value()) << "the selection never reached Claude Code";
  const std::string text = (*sent)["text"].get<std::string>();
  EXPECT_TRUE(text.starts_with(
      "Repository: " + repository_.string() +
      "\nFile: notes.txt\n\nReview note: is this safe\nDiff line status: added line\n"))
      << text;
  EXPECT_NE(text.find("Line context: {\"lineNumber\":2,\"fullLine\":\"line 2 changed\"}"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("\n\nSelected diff:\n```diff\n+line 2 changed\n```")) << text;
  Json card = in_tab(R"JS(
    await wait(() => replyNodes().some((node) => node.textContent.includes("Looks safe.")), 30000, "the answer");
    return el(".claude-view .conversation-message.is-user")?.textContent ?? null;
  )JS");
  EXPECT_NE(card.get<std::string>().find("Review context"), std::string::npos) << card.dump();
  screenshots("agent-steer-sent");
}

// A file chosen in the native chooser from the composer's attach button goes with the message.
TEST_F(AgentConversationJourney, AFileChosenInThePickerIsAttachedToTheMessage) {
  claude_.script(ClaudeScenario().session_id(kConversation).turn({steps::reply("Read it.")}));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("agent-attach-picker"));
  const auto chosen = place_.path() / "design notes.md";
  testing::write_file(chosen, "# Design\n");
  // The answer is queued before the click that opens the chooser, so that it is there when the
  // chooser asks for it.
  session_->queue_chooser_answers({chosen.string()});
  click_on(*session_, *pointer_, ".claude-view .claude-composer-attach");
  Json attached = in_tab(R"JS(
    const chip = await wait(() => el(".claude-view .composer-attachment-file"), 15000, "the attached file");
    return { name: chip.querySelector(".composer-attachment-name").textContent, label: el(".claude-view .claude-composer-attach").getAttribute("aria-label") };
  )JS");
  EXPECT_EQ(attached["name"], "design notes.md");
  EXPECT_EQ(attached["label"], "Attach a file");
  screenshots("agent-attach-picker");
  in_tab(R"JS(await say("read the attached notes"); return true;)JS");
  auto sent = claude_.wait_for_event("user_message", 30s, 1);
  ASSERT_TRUE(sent.has_value()) << "the message never reached Claude Code";
  const std::string text = (*sent)["text"].get<std::string>();
  EXPECT_TRUE(text.starts_with("read the attached notes")) << text;
  EXPECT_NE(text.find("[Attached file: "), std::string::npos) << text;
  // The message refers to the file by a name in which the space has become an underscore: "design
  // notes.md" ends as "-design_notes.md]". The chip in the composer keeps the original name.
  // Whatever stands before the dash is left unchecked.
  EXPECT_NE(text.find("-design_notes.md]"), std::string::npos) << text;
}

// A file dragged in from the desktop and dropped on the window reaches the composer it lands on;
// one dropped elsewhere on the window is not taken, and the view never opens it. The drop is the
// event the window's drop target hands the page (an X drag cannot be started under Xvfb).
TEST_F(AgentConversationJourney, AFileDroppedOnTheWindowIsAttachedWhereItLands) {
  claude_.script(ClaudeScenario().session_id(kConversation).turn({steps::reply("Got the plan.")}));
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("agent-attach-drop"));
  const auto dropped = place_.path() / "release plan.txt";
  testing::write_file(dropped, "1. ship\n");
  // The event carries its position in device pixels, so the page's coordinates are multiplied by
  // the pixel ratio: at a ratio of 2, x 100 is sent as 200. A refused drop gives no sign to wait
  // for, so the script allows 600 ms for a wrong attachment to show before it counts them. The
  // refused drop comes first, while any chip at all would be a mistake.
  Json outcome = in_tab(R"JS(
    const path = )JS" + Json(dropped.string()).dump() +
                        R"JS(;
    const ratio = window.devicePixelRatio || 1;
    const drop = (x, y) => ipc.invoke("plugin:event|emit", { event: "vellumark://file-drop", payload: { paths: [path], position: { x: x * ratio, y: y * ratio } } });
    const where = location.href;
    // Over the conversation, away from the composer: not taken.
    const above = (scroller() ?? el(".claude-view")).getBoundingClientRect();
    await drop(above.left + 20, above.top + 20);
    await new Promise((resolve) => setTimeout(resolve, 600));
    const takenOutside = document.querySelectorAll(".claude-view .composer-attachment-file").length;
    // On the composer: attached.
    const box = el(".claude-view .claude-composer").getBoundingClientRect();
    await drop(box.left + box.width / 2, box.top + box.height / 2);
    const chip = await wait(() => el(".claude-view .composer-attachment-file"), 15000, "the dropped file");
    return { takenOutside, name: chip.querySelector(".composer-attachment-name").textContent, stayed: location.href === where };
  )JS");
  EXPECT_EQ(outcome["takenOutside"], 0);
  EXPECT_EQ(outcome["name"], "release plan.txt");
  EXPECT_EQ(outcome["stayed"], true);
  screenshots("agent-attach-drop");
  in_tab(R"JS(await say("follow the dropped plan"); return true;)JS");
  auto sent = claude_.wait_for_event("user_message", 30s, 1);
  ASSERT_TRUE(sent.has_value()) << "the message never reached Claude Code";
  const std::string text = (*sent)["text"].get<std::string>();
  EXPECT_TRUE(text.starts_with("follow the dropped plan")) << text;
  EXPECT_NE(text.find("-release_plan.txt]"), std::string::npos) << text;
}

// A file named with a line in a reply ("long.txt:250") opens in the review scrolled to that line,
// far below the change near its top, the line marked for a moment.
TEST_F(AgentConversationJourney, AFileLinkWithALineOpensTheReviewAtThatLine) {
  std::string text;
  for (int line = 1; line <= 300; ++line) text += "row " + std::to_string(line) + "\n";
  // Committed at minute 2, after the notes of minute 1, and stored in head_ in place of the
  // fixture's commit.
  head_ = commit_file(repository_, "long.txt", text, "Add long file", 2);
  std::string edited = text;
  edited.replace(edited.find("row 5\n"), 6, "row 5, edited\n");
  testing::write_file(repository_ / "long.txt", edited);
  claude_.script(ClaudeScenario()
                     .session_id(kConversation)
                     .turn({steps::reply("The loop ends at `long.txt:250`.")}));
  // The edit is already on disk when the repository opens, so the draft row is the selected one
  // and not the head commit.
  ASSERT_NO_FATAL_FAILURE(open_claude_tab("agent-file-line", "draft:working-tree"));
  in_tab(R"JS(
    await say("where does the loop end?");
    await wait(() => el(".claude-view .conversation-file-link"), 30000, "the file link");
    return true;
  )JS");
  click_on(*session_, *pointer_, ".claude-view .conversation-file-link");
  Json shown = in_tab(R"JS(
    const line = await wait(() => el(".review-overlay .patch-line[data-new-line='250']"), 20000, "line 250 in the review");
    await wait(() => line.classList.contains("comment-target"), 5000, "the line marked");
    const box = line.getBoundingClientRect();
    const scroll = el(".review-overlay .diff-scroll").getBoundingClientRect();
    return { path: el(".review-overlay-path").textContent, inView: box.top >= scroll.top && box.bottom <= scroll.bottom, text: line.textContent };
  )JS");
  EXPECT_EQ(shown["path"], "long.txt");
  EXPECT_EQ(shown["inView"], true) << shown.dump();
  EXPECT_NE(shown["text"].get<std::string>().find("row 250"), std::string::npos) << shown.dump();
  // Beside the agent column the review is narrow: its header stays inside the pane, clear of
  // the draft's header, and every toolbar button keeps its label on one line.
  Json header = in_tab(R"JS(
    const pane = el(".review-overlay").getBoundingClientRect();
    const parts = all(".review-overlay-header > *, .review-overlay .diff-toolbar button");
    const outside = parts.filter((node) => { const box = node.getBoundingClientRect(); return box.left < pane.left || box.right > pane.right + 0.5; });
    const lineHeight = (node) => parseFloat(getComputedStyle(node).lineHeight) || parseFloat(getComputedStyle(node).fontSize) * 1.3;
    const wrapped = all(".review-overlay .diff-toolbar button").filter((node) => node.getBoundingClientRect().height > 1.6 * lineHeight(node) + 4);
    return { outside: outside.map((node) => node.textContent), wrapped: wrapped.map((node) => node.textContent) };
  )JS");
  // The right edge is allowed half a pixel, since layout positions are fractions and may round
  // past the pane's edge.
  EXPECT_EQ(header["outside"], Json::array()) << header.dump();
  // A button counts as wrapped when it is taller than 1.6 lines plus 4 pixels. With 20 px lines
  // the limit is 36: one line and some padding stay below it, two lines take 40. A line height of
  // "normal" is not a number, so 1.3 times the font size stands in for it: 13 px text gives 16.9,
  // and a limit of about 31.
  EXPECT_EQ(header["wrapped"], Json::array()) << header.dump();
  screenshots("agent-file-line");
}

// Without Claude Code or Codex on the search path the agent shortcut shows why nothing can run,
// and the setup screen one click away.
TEST_F(AgentConversationJourney, TheAgentShortcutWithoutAnyAgentShowsTheSetupState) {
  session_ = std::make_unique<WindowSession>("agent-setup-state", home_.path(),
                                             Environment{{"PATH", "/usr/bin:/bin"}});
  pointer_ = std::make_unique<FakePointer>(session_->display());
  keyboard_ = std::make_unique<FakeKeyboard>(session_->display());
  ASSERT_TRUE(pointer_->ready() && keyboard_->ready()) << "the XTest extension could not be loaded";
  resize_window(*session_, 1440, 900);
  wait_for_main_window(*session_);
  ASSERT_NO_FATAL_FAILURE(open_repository(*session_, repository_, head_, {}));
  in_tab(R"JS(
    await wait(() => !el(".agent-column") && !el(".title-bar [aria-label='Show agent panel']"), 10000, "a window without the agent panel");
    return true;
  )JS");

  // The chord goes to whatever has the focus, so a click on a commit first puts it in the page.
  click_on(*session_, *pointer_, ".commit-row");
  keyboard_->chord({XK_Control_L, XK_Shift_L, XK_a});
  Json state = in_tab(R"JS(
    const panel = await wait(() => el(".agent-column .agent-setup-state"), 10000, "the setup state");
    return {
      title: panel.querySelector("h2").textContent,
      tools: all(".agent-setup-tools li").map((row) => row.querySelector(".agent-setup-tool-name").textContent + ": " + row.querySelector(".tool-tone").textContent),
      button: panel.querySelector(".agent-setup-open").textContent,
    };
  )JS");
  EXPECT_EQ(state["title"], "No coding agent is available");
  EXPECT_EQ(state["tools"],
            Json::array({"Claude Code · Optional: Not found", "Codex · Optional: Not found"}));
  EXPECT_EQ(state["button"], "Open setup");
  screenshots("agent-setup-state");

  // The same shortcut hides it again; once more shows it.
  keyboard_->chord({XK_Control_L, XK_Shift_L, XK_a});
  // Waiting for the panel to go matters for the next step: otherwise the wait after the next press
  // could be met by the panel that was still on screen.
  in_tab(
      R"JS(await wait(() => !el(".agent-setup-state"), 5000, "the setup state to hide"); return true;)JS");
  keyboard_->chord({XK_Control_L, XK_Shift_L, XK_a});
  in_tab(
      R"JS(await wait(() => el(".agent-setup-state"), 5000, "the setup state again"); return true;)JS");

  click_on(*session_, *pointer_, ".agent-setup-open");
  // The cards may come after the dialog itself, so the script waits for at least four and returns
  // all it finds; a fifth card would then fail the exact comparison below.
  Json setup = in_tab(R"JS(
    await wait(() => el(".setup-dialog"), 10000, "the setup screen");
    await wait(() => all(".setup-card-name").length >= 4, 10000, "its tools");
    return all(".setup-card-name").map((name) => name.textContent);
  )JS");
  EXPECT_EQ(setup, Json::array({"Git · Required", "GitHub CLI · Optional", "Claude Code · Optional",
                                "Codex · Optional"}));
  screenshots("agent-setup-screen");
}

}  // namespace
}  // namespace vellumark::e2e
