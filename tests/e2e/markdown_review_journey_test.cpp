// The rendered Markdown review in the real window, used as a new user would: a changed document
// with a heading, a paragraph with one word changed, a list, a table, a Mermaid flowchart and
// hostile markup opens rendered from the draft review. The diagram draws with its text labels,
// the changed words are marked, nothing hostile runs or reaches a loopback server, and "Stage
// line" on a rendered list item stages that source line, read back with git itself.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fake_keyboard.h"
#include "fake_pointer.h"
#include "journey_steps.h"
#include "loopback_server.h"
#include "page_script.h"
#include "pointer_steps.h"
#include "support/temp_dir.h"
#include "window_session.h"
#include "window_steps.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const char* const kBefore = R"MD(# Guide

The quick brown fox jumps over the lazy dog.

- first item
- second item

| Name | Value |
|------|-------|
| alpha | 1 |

```mermaid
flowchart LR
  Start --> Finish
```
)MD";

// The new version: one word changed, an item added, a cell changed, a step added to the
// diagram, and markup that would run, link or load if anything let it through.
std::string after(const std::string& canary) {
  // The literal is closed and reopened around canary, which puts the server's address into two
  // places that would load it: the image under /image and the paragraph's background under /style.
  // The script payloads write different words to window.__pwned, so a flag that is set tells which
  // one ran, for instance 'onerror' or 'hover'.
  return R"MD(# Guide

The quick red fox jumps over the lazy dog.

- first item
- second item
- third item added

| Name | Value |
|------|-------|
| alpha | 2 |

```mermaid
flowchart LR
  Start --> Middle --> Finish
```

```mermaid
flowchart TD
  Trap --> Door
  click Trap "javascript:window.__pwned='click'"
```

<img src=")MD" +
         canary + R"MD(/image" onerror="window.__pwned='onerror'">

[a hostile link](javascript:window.__pwned='link')

<svg onload="window.__pwned='onload'"><script>window.__pwned='script'</script></svg>

<p onmouseover="window.__pwned='hover'" style="background:url()MD" +
         canary + R"MD(/style)">styled paragraph</p>
)MD";
}

// Commits the old text and then overwrites the file without staging it, so the whole difference
// between kBefore and after() is unstaged. The test later stages one line of it and reads the
// index, which must hold no other change.
fs::path make_review_repository(const fs::path& folder, const std::string& canary) {
  fs::create_directories(folder);
  fixture_git(folder, {"init", "--quiet", "--initial-branch=main"});
  write_fixture_file(folder / "guide.md", kBefore);
  fixture_git(folder, {"add", "--", "guide.md"});
  fixture_git(folder, {"commit", "--quiet", "-m", "Guide"});
  write_fixture_file(folder / "guide.md", after(canary));
  return folder;
}

// Puts the shared helpers and the names below in front of body, which is pasted in as script text
// and brings its own return. mark() takes the attribute off its former holder before setting it,
// so a later C++ step can find one element by [data-journey-target]. It returns true, so it can
// serve as a script's result. listItem() compares the whole trimmed text: "item" alone finds
// nothing.
std::string markdown_page(const std::string& body) {
  return page_script_helpers() + R"JS(
    const review = () => el(".review-overlay .md-review");
    const marks = (side, kind) => all(`.md-review .md-block[data-side='${side}'] mark.md-${kind}`).map((node) => node.textContent);
    const listItem = (text) => all(".md-review .md-block[data-side='new'] li").find((node) => node.textContent.trim() === text);
    const mark = (node) => {
      all("[data-journey-target]").forEach((old) => old.removeAttribute("data-journey-target"));
      node.setAttribute("data-journey-target", "");
      return true;
    };
  )JS" + body;
}

// Brings the element that the page expression `find` answers into view: its centre on screen,
// none when it is not found.
ScreenPoint in_view(WindowSession& session, const std::string& find) {
  // The expression is pasted in as the body of an arrow function, so it can be evaluated anew
  // while the page is still being drawn, for up to 5 seconds. The pause after scrolling lets the
  // element come to rest before its place on screen is measured.
  auto found = session.in_page(markdown_page("const node = await wait(() => " + find +
                                             ", 5000, 'the element');"
                                             "node.scrollIntoView({ block: 'center' });"
                                             "await sleep(200);"
                                             "return mark(node);"));
  // An ASSERT cannot be used here, since it returns without a value and this function must give
  // one. The failure is recorded and an empty point goes back; callers compare x with 0 to stop.
  if (!found) {
    ADD_FAILURE() << find << ": " << found.error();
    return {};
  }
  return on_screen(session, "[data-journey-target]");
}

// Rests the pointer on the new version's list item, so that its line actions show.
void hover_list_item(WindowSession& session, FakePointer& pointer, const std::string& text) {
  ScreenPoint over = in_view(session, "listItem(" + Json(text).dump() + ")");
  ASSERT_NE(over.x, 0);
  pointer.glide(over.x, over.y, over.x, over.y, 1);
}

// Clicks the line action of that name among the actions the pointer shows.
void click_line_action(WindowSession& session, FakePointer& pointer, const std::string& label) {
  // The pointer must already rest on the block whose actions are wanted. The label goes unescaped
  // into a selector in single quotes, so it must hold no quote or backslash of its own.
  auto action = session.in_page(
      markdown_page("return mark(await wait(() => el(\".md-review .md-line-actions [aria-label='" +
                    label + "']\"), 5000, 'the line action'));"));
  ASSERT_TRUE(action.has_value()) << label << ": " << action.error();
  ScreenPoint at = on_screen(session, "[data-journey-target]");
  ASSERT_NE(at.x, 0);
  pointer.click(at.x, at.y);
}

void set_review_theme(WindowSession& session, const std::string& theme) {
  auto set =
      session.in_page(markdown_page("document.documentElement.setAttribute('data-theme', '" +
                                    theme + "'); document.documentElement.style.colorScheme = '" +
                                    theme + "'; await sleep(300); return true;"));
  ASSERT_TRUE(set.has_value()) << set.error();
}

TEST(MarkdownReviewJourney, AChangedDocumentRendersWithADiagramMarksAndStagesALineAndRunsNothing) {
  testing::TempDir place;
  // Must exist before the repository is written, because its port goes into guide.md. It is
  // declared before the session, so it is destroyed after it and still counts requests while the
  // window is open.
  LoopbackServer canary;
  fs::path repository = make_review_repository(place.path() / "docs", canary.origin());
  WindowSession session("markdown-review");
  FakePointer pointer(session.display());
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  ASSERT_NO_FATAL_FAILURE(open_unstaged_file(session, pointer, repository, "guide.md"));

  // A new user's Markdown opens rendered, side by side, with the changed words marked.
  auto rendered = session.in_page(markdown_page(R"JS(
    await wait(() => review() && marks("new", "add").length > 0, 20000, "the rendered review");
    const toggle = all(".diff-toolbar [aria-label='Markdown view'] button").map((node) => [node.textContent, node.getAttribute("aria-pressed")]);
    const layouts = all(".diff-toolbar [aria-label='Rendered layout'] button").map((node) => [node.textContent, node.getAttribute("aria-pressed")]);
    return { toggle, layouts, added: marks("new", "add"), removed: marks("old", "del"),
      heading: el(".md-review .md-block[data-side='new'] h1")?.textContent ?? null,
      zoom: el(".md-zoom-value")?.textContent ?? null };
  )JS"),
                                  30s);
  ASSERT_TRUE(rendered.has_value()) << rendered.error();
  EXPECT_EQ((*rendered)["toggle"], Json::parse(R"([["Code","false"],["Rendered","true"]])"));
  EXPECT_EQ((*rendered)["layouts"],
            Json::parse(R"([["Split","true"],["Unified","false"],["Result","false"]])"));
  EXPECT_EQ((*rendered)["heading"], "Guide");
  // The two pages narrow to the review's width before the zoom gives way.
  ASSERT_TRUE((*rendered)["zoom"].is_string());
  // stoi reads the leading digits and drops what follows, so "80%" would count as 80. The text
  // must begin with a number, or stoi throws.
  EXPECT_GE(std::stoi((*rendered)["zoom"].get<std::string>()), 80) << (*rendered)["zoom"];
  // The new version also adds the hostile blocks, whose text may be marked as well, so these
  // checks ask only that three texts are among the marks. The removed side below is compared
  // whole.
  const Json& added = (*rendered)["added"];
  EXPECT_NE(std::find(added.begin(), added.end(), "red"), added.end()) << added.dump();
  EXPECT_NE(std::find(added.begin(), added.end(), "third item added"), added.end()) << added.dump();
  EXPECT_NE(std::find(added.begin(), added.end(), "2"), added.end()) << added.dump();
  // In document order: "brown" gave way to "red" and the cell 1 to 2. The diagram's changed source
  // line does not appear among the marked texts.
  EXPECT_EQ((*rendered)["removed"], Json::parse(R"(["brown","1"])"));

  // The diagram draws on both sides with text labels that take room on the page.
  auto diagram = session.in_page(markdown_page(R"JS(
    const first = () => el(".md-review .md-block[data-side='new'] .md-diagram");
    await wait(() => first()?.querySelector("svg") || first()?.classList.contains("failed"), 30000, "the diagram");
    const failed = first().classList.contains("failed") ? first().textContent : null;
    const image = first().querySelector("svg");
    const labels = image ? [...image.querySelectorAll("text")].map((node) => node.textContent.trim()).filter(Boolean) : [];
    const sized = image ? [...image.querySelectorAll("text")].filter((node) => node.getBoundingClientRect().width > 0).length : 0;
    return { failed, labels, sized, foreign: image?.querySelectorAll("foreignObject").length ?? -1 };
  )JS"),
                                 45s);
  // The wait ends on a drawing or on the class "failed", so a diagram that cannot be drawn is
  // reported with its text at once instead of after 30 seconds. The first diagram of the new side
  // is the changed one; the trap follows it.
  ASSERT_TRUE(diagram.has_value()) << diagram.error();
  EXPECT_EQ((*diagram)["failed"], nullptr);
  std::string labels = (*diagram)["labels"].dump();
  EXPECT_NE(labels.find("Start"), std::string::npos) << labels;
  EXPECT_NE(labels.find("Middle"), std::string::npos) << labels;
  EXPECT_NE(labels.find("Finish"), std::string::npos) << labels;
  // Start, Middle and Finish make at least three text elements. A label that is in the SVG but has
  // no width is in labels and not in this count.
  EXPECT_GE((*diagram)["sized"].get<int>(), 3);
  // Labels must be SVG text and not HTML inside foreignObject. Without an SVG the script gives -1,
  // so that case fails too.
  EXPECT_EQ((*diagram)["foreign"], 0);
  screenshot(session, "markdown-review-split-dark");

  // The changed diagram opens enlarged, is compared with the other side's version, and pans
  // when dragged; Escape closes it.
  ScreenPoint enlarge =
      in_view(session, "el(\".md-review .md-block[data-side='new'] .md-diagram\")");
  ASSERT_NE(enlarge.x, 0);
  pointer.click(enlarge.x, enlarge.y);
  auto compare = session.in_page(markdown_page(R"JS(
    const button = await wait(() => all(".md-diagram-dialog-bar button").find((node) => node.textContent === "Compare with Before"), 5000, "the compare button");
    return mark(button);
  )JS"));
  ASSERT_TRUE(compare.has_value()) << compare.error();
  ScreenPoint compare_button = on_screen(session, "[data-journey-target]");
  pointer.click(compare_button.x, compare_button.y);
  auto compared = session.in_page(markdown_page(R"JS(
    const versions = () => all(".md-diagram-dialog .md-diagram-version");
    await wait(() => versions().length === 2 && versions().every((node) => node.querySelector("svg")), 30000, "both versions");
    const labels = (node) => [...node.querySelectorAll("svg text")].map((text) => text.textContent.trim()).filter(Boolean);
    await sleep(300);
    const body = el(".md-diagram-dialog-body");
    const scrim = el(".md-diagram-scrim");
    return { captions: versions().map((node) => node.querySelector("figcaption").textContent),
      before: labels(versions()[0]), after: labels(versions()[1]),
      pressed: el(".md-diagram-dialog-bar button[aria-pressed]").getAttribute("aria-pressed"),
      fitted: body.scrollWidth <= body.clientWidth + 1 && body.scrollHeight <= body.clientHeight + 1,
      dimmed: scrim ? getComputedStyle(scrim).backgroundColor : null };
  )JS"),
                                  45s);
  ASSERT_TRUE(compared.has_value()) << compared.error();
  // Both versions open fitted inside the dialog, over a dimmed review.
  EXPECT_EQ((*compared)["fitted"], true);
  // Null means there is no scrim at all, which must fail before the colour is looked at; rgba(0,
  // 0, 0, 0) is what a transparent background computes to.
  ASSERT_TRUE((*compared)["dimmed"].is_string());
  EXPECT_NE((*compared)["dimmed"], "rgba(0, 0, 0, 0)");
  EXPECT_EQ((*compared)["captions"], Json::parse(R"(["Before","After"])"));
  EXPECT_EQ((*compared)["pressed"], "true");
  // Middle is only in the new flowchart, so it tells the two drawings apart: it must be missing
  // under "Before" and present under "After". Swapped or repeated drawings fail one of the checks.
  std::string before_labels = (*compared)["before"].dump();
  std::string after_labels = (*compared)["after"].dump();
  EXPECT_EQ(before_labels.find("Middle"), std::string::npos) << before_labels;
  EXPECT_NE(after_labels.find("Middle"), std::string::npos) << after_labels;
  screenshot(session, "markdown-review-diagram-compared-dark");
  // Three steps of zoom make the picture wider than the dialog's body, without which there is
  // nothing to pan. The scroll position is taken after the zoom, so that the drag is measured on
  // its own.
  auto zoomed = session.in_page(markdown_page(R"JS(
    for (let i = 0; i < 3; ++i) el(".md-diagram-dialog-bar button[aria-label='Zoom in']").click();
    await sleep(300);
    const body = el(".md-diagram-dialog-body");
    return { overflows: body.scrollWidth > body.clientWidth, left: body.scrollLeft, marked: mark(body) };
  )JS"));
  ASSERT_TRUE(zoomed.has_value()) << zoomed.error();
  ASSERT_EQ((*zoomed)["overflows"], true);
  ScreenPoint picture = on_screen(session, "[data-journey-target]");
  // Dragging 200 pixels to the left pulls the picture along, so scrollLeft grows. More than 100 is
  // enough below: from 40, for example, it must pass 140.
  pointer.drag(picture.x, picture.y, picture.x - 200, picture.y);
  auto panned = session.in_page(markdown_page(R"JS(
    await sleep(200);
    return el(".md-diagram-dialog-body").scrollLeft;
  )JS"));
  ASSERT_TRUE(panned.has_value()) << panned.error();
  EXPECT_GT(panned->get<double>(), (*zoomed)["left"].get<double>() + 100);
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(keyboard.ready());
  keyboard.chord({XK_Escape});
  // The review must still be there after the dialog is gone, so Escape closed one layer and not
  // both.
  auto closed = session.in_page(markdown_page(R"JS(
    await wait(() => el(".md-diagram-dialog") === null, 5000, "the dialog closed");
    return el(".md-review") !== null;
  )JS"));
  ASSERT_TRUE(closed.has_value()) << closed.error();
  EXPECT_EQ(*closed, true);

  // Nothing hostile ran: the pointer over the styled paragraph, a click on the hostile link and
  // on the trap diagram leave the flag unset, and no markup of the document is live.
  ScreenPoint styled = on_screen(session, ".md-review .md-block[data-side='new'] p:last-child");
  if (styled.x != 0) pointer.glide(styled.x, styled.y, styled.x, styled.y, 1);
  auto link = session.in_page(markdown_page(R"JS(
    const node = await wait(() => all(".md-review .md-block[data-side='new'] a").find((a) => a.textContent === "a hostile link"), 5000, "the link");
    node.scrollIntoView({ block: "center" });
    await sleep(200);
    return { href: node.getAttribute("href"), marked: mark(node) };
  )JS"));
  ASSERT_TRUE(link.has_value()) << link.error();
  EXPECT_EQ((*link)["href"], nullptr);
  ScreenPoint hostile = on_screen(session, "[data-journey-target]");
  ASSERT_NE(hostile.x, 0);
  pointer.click(hostile.x, hostile.y);
  // The pause of 1.5 seconds gives a late handler or load time to act before the flag is read.
  // Handlers are looked for by attribute name, so onload, onerror or onmouseover would be listed
  // without having to fire.
  auto calm = session.in_page(markdown_page(R"JS(
    await sleep(1500);
    const document_ = el(".md-review .md-document");
    const handlers = [...document_.querySelectorAll("*")].flatMap((node) => [...node.attributes].map((a) => a.name)).filter((name) => name.startsWith("on"));
    return { pwned: window.__pwned ?? null, scripts: document_.querySelectorAll("script, iframe, object, embed, form, foreignObject").length,
      handlers, images: all(".md-review img").map((node) => node.getAttribute("src")) };
  )JS"));
  ASSERT_TRUE(calm.has_value()) << calm.error();
  EXPECT_EQ((*calm)["pwned"], nullptr);
  EXPECT_EQ((*calm)["scripts"], 0);
  EXPECT_EQ((*calm)["handlers"], Json::array());
  EXPECT_EQ(canary.requests(), 0) << "the loopback canary was reached";

  // "Stage line" on the added list item stages that source line alone.
  ASSERT_NO_FATAL_FAILURE(hover_list_item(session, pointer, "third item added"));
  auto button = session.in_page(markdown_page(R"JS(
    const node = await wait(() => el(".md-review .md-line-actions button[aria-label='Stage line']"), 5000, "the line's actions");
    return { line: node.closest(".md-line-actions").getAttribute("aria-label"), marked: mark(node) };
  )JS"));
  ASSERT_TRUE(button.has_value()) << button.error();
  EXPECT_EQ((*button)["line"], "Line 7");
  screenshot(session, "markdown-review-line-actions-dark");
  ScreenPoint stage = on_screen(session, "[data-journey-target]");
  ASSERT_NE(stage.x, 0);
  pointer.click(stage.x, stage.y);
  // The review shows what is unstaged, so a staged line loses its mark there. The other changes
  // stay marked, which is why one text is looked for and not an empty list.
  auto staged = session.in_page(markdown_page(R"JS(
    await wait(() => review() && !marks("new", "add").includes("third item added"), 15000, "the staged line");
    return true;
  )JS"),
                                20s);
  ASSERT_TRUE(staged.has_value()) << staged.error();
  // Git is asked directly, so the check does not rest on what the page shows. Without context
  // lines and colour codes, each changed line starts with its plus or minus.
  std::string cached = fixture_git(repository, {"diff", "--cached", "--unified=0", "--no-color"});
  std::vector<std::string> added_lines;
  std::istringstream lines(cached);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("+") && !line.starts_with("+++")) added_lines.push_back(line);
  }
  // The first plus is the diff's and the dash is the list's. Comparing the whole vector shows that
  // "red" and the table cell were not staged along.
  EXPECT_EQ(added_lines, std::vector<std::string>{"+- third item added"}) << cached;

  // "Drag line" on the first item, dropped on the lower half of the second, moves that source
  // line below the other in the working-tree file.
  ASSERT_NO_FATAL_FAILURE(hover_list_item(session, pointer, "first item"));
  // The drop point lies at 80% of the second item's height: with a top of 300 and a height of 20
  // that is 316, past the middle at 310, which means below the item and not above it.
  auto handle = session.in_page(markdown_page(R"JS(
    const node = await wait(() => el(".md-review .md-line-actions [aria-label='Move line 5']"), 5000, "the drag handle");
    const below = listItem("second item").getBoundingClientRect();
    mark(node);
    return { title: node.getAttribute("title"), x: below.left + below.width / 2, y: below.top + below.height * 0.8 };
  )JS"));
  ASSERT_TRUE(handle.has_value()) << handle.error();
  EXPECT_EQ((*handle)["title"], "Drag line");
  ScreenPoint grip = on_screen(session, "[data-journey-target]");
  ASSERT_NE(grip.x, 0);
  auto main_window = session.x().window_with_role("main");
  ASSERT_TRUE(main_window);
  // The script's rectangle is relative to the page's viewport, so the window's place on screen is
  // added. This counts on the page starting at the window's corner and on one CSS pixel being one
  // screen pixel.
  const int drop_x = main_window->x + static_cast<int>((*handle)["x"].get<double>());
  const int drop_y = main_window->y + static_cast<int>((*handle)["y"].get<double>());
  pointer.drag(grip.x, grip.y, drop_x, drop_y);
  // indexOf gives -1 for a missing text, and the comparison then stays false while "first item" is
  // absent, so a half-drawn list does not end the wait.
  auto moved = session.in_page(markdown_page(R"JS(
    await wait(() => {
      const items = all(".md-review .md-block[data-side='new'] li").map((node) => node.textContent.trim());
      return items.indexOf("second item") >= 0 && items.indexOf("second item") < items.indexOf("first item");
    }, 15000, "the moved line");
    return true;
  )JS"),
                               20s);
  ASSERT_TRUE(moved.has_value()) << moved.error();
  const std::string moved_file = testing::read_file(repository / "guide.md");
  EXPECT_NE(moved_file.find("- second item\n- first item\n- third item added\n"), std::string::npos)
      << moved_file;

  // A page break goes in after the paragraph, between blank lines of its own, and comes out
  // again: both are line edits of the working-tree file.
  ScreenPoint over_paragraph = in_view(session,
                                       "all(\".md-review .md-block[data-side='new'] p\").find((p) "
                                       "=> p.textContent.includes('quick red fox'))");
  ASSERT_NE(over_paragraph.x, 0);
  pointer.glide(over_paragraph.x, over_paragraph.y, over_paragraph.x, over_paragraph.y, 1);
  ASSERT_NO_FATAL_FAILURE(
      click_line_action(session, pointer, "Insert page break after this block"));
  auto inserted = session.in_page(markdown_page(R"JS(
    await wait(() => el(".md-review .md-block[data-side='new'] .md-page-break"), 15000, "the page break");
    await sleep(300);
    return mark(el(".md-review .md-block[data-side='new'].md-kind-pageBreak"));
  )JS"),
                                  20s);
  ASSERT_TRUE(inserted.has_value()) << inserted.error();
  // One blank line stands on each side of the break. "- second item" follows because the drag put
  // it first.
  EXPECT_NE(testing::read_file(repository / "guide.md")
                .find("lazy dog.\n\n<pagebreak />\n\n- second item\n"),
            std::string::npos)
      << testing::read_file(repository / "guide.md");
  screenshot(session, "markdown-review-page-break-dark");
  ScreenPoint page_break = on_screen(session, "[data-journey-target]");
  ASSERT_NE(page_break.x, 0);
  pointer.glide(page_break.x, page_break.y, page_break.x, page_break.y, 1);
  ASSERT_NO_FATAL_FAILURE(click_line_action(session, pointer, "Remove this page break"));
  auto removed = session.in_page(markdown_page(R"JS(
    await wait(() => !el(".md-review .md-block[data-side='new'] .md-page-break"), 15000, "the page break gone");
    return true;
  )JS"),
                                 20s);
  ASSERT_TRUE(removed.has_value()) << removed.error();
  EXPECT_EQ(testing::read_file(repository / "guide.md").find("<pagebreak"), std::string::npos);

  // Both themes, in the split and the unified layout, looked at by hand.
  set_review_theme(session, "light");
  screenshot(session, "markdown-review-split-light");
  // In the unified layout the removed words are found in blocks of the new side, hence
  // marks("new", "del"). The wait looks for such a mark inside the combined view, so the script
  // does not read the split layout while it is still on show.
  auto unified = session.in_page(markdown_page(R"JS(
    click(byText(".diff-toolbar [aria-label='Rendered layout'] button", "Unified"));
    await wait(() => el(".md-review .md-layout-unified .md-combined mark.md-del"), 10000, "the unified layout");
    return marks("new", "del");
  )JS"));
  ASSERT_TRUE(unified.has_value()) << unified.error();
  EXPECT_NE(unified->dump().find("brown"), std::string::npos) << unified->dump();
  screenshot(session, "markdown-review-unified-light");
  set_review_theme(session, "dark");
  screenshot(session, "markdown-review-unified-dark");
  EXPECT_EQ(canary.requests(), 0) << "the loopback canary was reached";
}

// A document far longer than a screen: its table of contents leads to the last part, which is
// drawn and scrolled to, and the change there is marked on both sides.
TEST(MarkdownReviewJourney, ALongDocumentIsDrawnWholeAndItsContentsLeadToItsLastPart) {
  testing::TempDir place;
  const fs::path repository = place.path() / "long";
  fs::create_directories(repository);
  fixture_git(repository, {"init", "--quiet", "--initial-branch=main"});
  // Gives two versions that differ in one word of the last of 600 parts: part 599 ends "here." or
  // "there.", and the other parts have no ending.
  const auto document = [](const std::string& last_word) {
    std::string text = "[TOC]\n\n";
    for (int part = 0; part < 600; ++part) {
      text += "## Part " + std::to_string(part) + "\n\nText of part " + std::to_string(part) +
              (part == 599 ? " ends " + last_word : "") + ".\n\n";
    }
    return text;
  };
  write_fixture_file(repository / "guide.md", document("here"));
  fixture_git(repository, {"add", "--", "guide.md"});
  fixture_git(repository, {"commit", "--quiet", "-m", "Guide"});
  write_fixture_file(repository / "guide.md", document("there"));

  WindowSession session("markdown-review-long");
  FakePointer pointer(session.display());
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  ASSERT_NO_FATAL_FAILURE(open_unstaged_file(session, pointer, repository, "guide.md"));

  // The only change is in the last part, so a first mark on the new side already shows that the
  // end of the document has been drawn.
  auto rendered = session.in_page(markdown_page(R"JS(
    await wait(() => review() && marks("new", "add").length > 0, 20000, "the last part drawn");
    const link = el(".md-review .md-block[data-side='new'] a[href='#part-599']");
    return { blocks: all(".md-review .md-block[data-side='new']").length, added: marks("new", "add"),
      removed: marks("old", "del"), link: link ? mark(link) : false };
  )JS"),
                                  30s);
  ASSERT_TRUE(rendered.has_value()) << rendered.error();
  // One table of contents, 600 headings and 600 paragraphs: 1 + 600 + 600 = 1201. A document drawn
  // only in part would have fewer blocks.
  EXPECT_EQ((*rendered)["blocks"], 1201);
  EXPECT_EQ((*rendered)["added"], Json::parse(R"(["there"])"));
  EXPECT_EQ((*rendered)["removed"], Json::parse(R"(["here"])"));
  ASSERT_EQ((*rendered)["link"], true);

  // The link ends a long table of contents: brought into view, then clicked as a user would.
  auto shown = session.in_page(
      "document.querySelector('[data-journey-target]').scrollIntoView({ block: 'center' }); "
      "return true;");
  ASSERT_TRUE(shown.has_value()) << shown.error();
  ScreenPoint link = on_screen(session, "[data-journey-target]");
  ASSERT_NE(link.x, 0);
  pointer.click(link.x, link.y);
  // The whole heading must lie between the top and bottom edges of the window. A heading that is
  // missing gives false, and the wait goes on.
  auto scrolled = session.in_page(markdown_page(R"JS(
    const heading = () => el(".md-review .md-block[data-side='new'] [data-anchor='part-599']");
    const inView = () => {
      const box = heading()?.getBoundingClientRect();
      return !!box && box.top >= 0 && box.bottom <= window.innerHeight;
    };
    await wait(inView, 10000, "the last part in view");
    return true;
  )JS"),
                                  20s);
  ASSERT_TRUE(scrolled.has_value()) << scrolled.error();
  screenshot(session, "markdown-review-long-last-part");
}

}  // namespace
}  // namespace vellumark::e2e
