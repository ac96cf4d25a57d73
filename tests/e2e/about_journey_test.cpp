// The about dialog and the licence notices in the real window, tried as a new user would: from
// Settings -> General the about dialog shows the version, the install id and the platform; from
// Settings -> Tools "View licenses" lists the shipped components, the filter typed with real keys
// finds supporting libraries by licence, and one component opens to its notice text. Screenshots
// in the dark and the light theme. And the notes of an installed update, left in local storage
// before a restart, open once in the title bar after it and never again.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <thread>

#include "fake_keyboard.h"
#include "fake_pointer.h"
#include "journey_steps.h"
#include "page_script.h"
#include "window_session.h"
#include "window_steps.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;

std::string about_page(const std::string& body) {
  return page_script_helpers() + R"JS(
    const about = () => el(".about-dialog");
    const settings = () => el(".settings-popover");
    const section = (name) => byText(".settings-sections button", name);
    const notices = () => el(".notices-list");
    const summaries = () => all(".component-notices summary").map((node) => node.textContent);
    const count = () => el(".notices-summary span")?.textContent ?? null;
    // Tool detection and loading lists move things about: a real click waits until its target stays put.
    const settled = async (selector) => {
      let last = "", same = 0;
      await wait(() => {
        const box = el(selector)?.getBoundingClientRect();
        const now = box ? `${box.left},${box.top},${box.width},${box.height}` : "";
        same = now && now === last ? same + 1 : 0;
        last = now;
        return same >= 4;
      }, 10000, "a still " + selector);
    };
    const openSettings = async () => {
      if (!settings()) click(await wait(() => el("button[aria-label='Settings']"), 10000, "the settings button"));
      return wait(() => settings(), 5000, "the settings screen");
    };
  )JS" + body;
}

Json in_about_window(WindowSession& session, const std::string& body) {
  auto done = session.in_page(about_page(body), 30s);
  if (!done) ADD_FAILURE() << done.error();
  return done.value_or(Json());
}

void click_when_settled(WindowSession& session, FakePointer& pointer, const std::string& selector) {
  in_about_window(session, "await settled(" + Json(selector).dump() + ");");
  ScreenPoint point = on_screen(session, selector);
  pointer.click(point.x, point.y);
}

TEST(AboutJourney, AboutDialogFromSettingsAndLicenceNoticesInBothThemes) {
  WindowSession session("about");
  FakeKeyboard keyboard(session.display());
  FakePointer pointer(session.display());
  ASSERT_TRUE(keyboard.ready() && pointer.ready()) << "the XTest extension could not be loaded";
  wait_for_main_window(session);
  resize_window(session, 1280, 820);

  // Settings -> General -> About Vellumark: the dialog takes the settings screen's place.
  in_about_window(session, R"JS(
    await openSettings();
    const button = await wait(() => byText(".settings-popover button", "About Vellumark"), 5000, "the about button");
    button.setAttribute("data-journey", "about");
  )JS");
  click_when_settled(session, pointer, "[data-journey='about']");
  Json shown = in_about_window(session, R"JS(
    await wait(() => about() && !settings(), 5000, "the about dialog");
    await wait(() => el(".about-version").textContent !== "Version", 10000, "the version");
    await wait(() => !all(".about-facts dd").some((node) => node.textContent === "Loading"), 10000, "the platform");
    return {
      label: about().querySelector("h2").textContent,
      name: el(".about-name").textContent,
      version: el(".about-version").textContent,
      facts: all(".about-facts div").map((row) => [row.querySelector("dt").textContent, row.querySelector("dd").textContent]),
      stored: localStorage.getItem("vellumark.install-id"),
    };
  )JS");
  EXPECT_EQ(shown["label"], "About Vellumark");
  EXPECT_EQ(shown["name"], "Vellumark");
  EXPECT_EQ(shown["version"], "Version 1.1.3");
  ASSERT_TRUE(shown["stored"].is_string());
  EXPECT_EQ(shown["facts"], Json::array({Json::array({"Install id", shown["stored"]}),
                                         Json::array({"Platform", "linux / x86_64"})}));
  EXPECT_EQ(shown["stored"].get<std::string>().size(), 36u) << "a random version-4 UUID";
  screenshot(session, "about-dialog-dark");

  // A press inside keeps it; a press on the backdrop closes it.
  click_when_settled(session, pointer, ".about-name");
  Json kept = in_about_window(session, "await sleep(300); return !!about();");
  EXPECT_EQ(kept, true);
  ScreenPoint corner = on_screen(session, ".modal-backdrop");
  pointer.click(corner.x - 500, corner.y + 250);
  in_about_window(session, "await wait(() => !about(), 5000, 'the dialog to close');");

  // Settings -> Tools -> View licenses.
  in_about_window(session, R"JS(
    await openSettings();
    click(await wait(() => section("Tools"), 5000, "the Tools section"));
    const view = await wait(() => byText(".settings-popover button", "View licenses"), 10000, "View licenses");
    view.scrollIntoView({ block: "center" });
  )JS");
  click_when_settled(session, pointer, ".third-party-notices .settings-row-control button");
  Json listed = in_about_window(session, R"JS(
    await wait(() => notices(), 15000, "the licence list");
    return {
      expanded: el(".third-party-notices .settings-row-control button").getAttribute("aria-expanded"),
      button: el(".third-party-notices .settings-row-control button").textContent,
      count: count(),
      toggle: el(".notices-summary button")?.textContent ?? null,
      names: summaries().map((text) => text.split(" ")[0]),
    };
  )JS");
  EXPECT_EQ(listed["expanded"], "true");
  EXPECT_EQ(listed["button"], "Hide licenses");
  ASSERT_TRUE(listed["toggle"].is_string());
  EXPECT_EQ(listed["toggle"].get<std::string>().rfind("Show supporting libraries (", 0), 0u);
  for (const char* name :
       {"react", "marked", "dompurify", "mermaid", "libgit2", "fonts-firacode"}) {
    EXPECT_NE(std::find(listed["names"].begin(), listed["names"].end(), Json(name)),
              listed["names"].end())
        << name << " in " << listed["names"].dump();
  }

  // The filter, typed: a licence name finds supporting libraries too.
  click_when_settled(session, pointer, ".notices-list input[type='search']");
  keyboard.type("isc");
  Json filtered = in_about_window(session, R"JS(
    await wait(() => el(".notices-list input").value === "isc", 5000, "the typed filter");
    await sleep(200);
    return {
      count: count(),
      summaries: summaries(),
      toggle: !!el(".notices-summary button"),
      label: el(".notices-list input").getAttribute("aria-label"),
    };
  )JS");
  EXPECT_EQ(filtered["label"], "Filter licenses");
  EXPECT_EQ(filtered["toggle"], false);
  ASSERT_GT(filtered["summaries"].size(), 0u);
  for (const auto& summary : filtered["summaries"]) {
    std::string lower = summary.get<std::string>();
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
    EXPECT_NE(lower.find("isc"), std::string::npos) << lower;
  }
  EXPECT_EQ(filtered["count"],
            std::to_string(filtered["summaries"].size()) +
                (filtered["summaries"].size() == 1 ? " component" : " components"));

  // One component opens to its source button and notice text.
  in_about_window(session, R"JS(
    const input = el(".notices-list input");
    input.select();
  )JS");
  keyboard.type("dompurify");
  in_about_window(session, R"JS(
    await wait(() => summaries().length === 1 && summaries()[0].startsWith("dompurify "), 5000, "dompurify alone");
    el(".component-notices summary").scrollIntoView({ block: "center" });
  )JS");
  click_when_settled(session, pointer, ".component-notices summary");
  Json opened = in_about_window(session, R"JS(
    await wait(() => el(".component-notices[open] .component-notice-text"), 5000, "the notice text");
    return {
      summary: summaries()[0],
      source: !!byText(".component-notices[open] button", "Source code"),
      file: el(".component-notice-file").textContent,
      text: el(".component-notices[open] .component-notice-text").textContent.slice(0, 400),
      // Reflowed: a paragraph's hard-wrapped lines are one line that the column wraps once,
      // and the text scrolls with the settings, not in a box of its own.
      licensor: all(".component-notices[open] .component-notice-text p").map((p) => p.textContent).find((t) => t.startsWith('"Licensor"')) ?? null,
      ownScroller: (() => { const box = el(".component-notices[open] .component-notice-text"); return box.scrollHeight > box.clientHeight + 1; })(),
    };
  )JS");
  EXPECT_NE(opened["summary"].get<std::string>().find(" · "), std::string::npos);
  EXPECT_EQ(opened["source"], true);
  EXPECT_FALSE(opened["file"].get<std::string>().empty());
  EXPECT_NE(opened["text"].get<std::string>().find("Apache"), std::string::npos) << opened.dump();
  EXPECT_EQ(
      opened["licensor"],
      "\"Licensor\" shall mean the copyright owner or entity authorized by the copyright owner "
      "that is granting the License.");
  EXPECT_EQ(opened["ownScroller"], false);
  in_about_window(session, R"JS(
    el(".component-notices[open] .component-notice-text p:nth-child(4)").scrollIntoView({ block: "start" });
  )JS");
  screenshot(session, "licences-dark");

  // The same in the light theme.
  in_about_window(session, R"JS(
    click(section("General"));
    click(await wait(() => byText(".settings-popover button", "Light"), 5000, "the Light choice"));
    await wait(() => document.documentElement.dataset.theme === "light", 5000, "the light theme");
    click(section("Tools"));
    click(await wait(() => byText(".settings-popover button", "View licenses"), 10000, "View licenses"));
    await wait(() => notices(), 15000, "the licence list");
    type(el(".notices-list input"), "mermaid");
    await wait(() => summaries().some((text) => text.startsWith("mermaid ")), 5000, "mermaid");
    el(".component-notices summary").click();
    await wait(() => el(".component-notices[open] .component-notice-text"), 5000, "the notice text");
    el(".notices-list input").scrollIntoView({ block: "start" });
  )JS");
  screenshot(session, "licences-light");
  in_about_window(session, R"JS(
    click(section("General"));
    click(await wait(() => byText(".settings-popover button", "About Vellumark"), 5000, "the about button"));
    await wait(() => about(), 5000, "the about dialog");
    await wait(() => el(".about-version").textContent !== "Version", 10000, "the version");
  )JS");
  screenshot(session, "about-dialog-light");
}

// The page restarts as after an installation; the title bar has settled once it is drawn again.
void reload(WindowSession& session) {
  auto reloading = session.in_page("setTimeout(() => location.reload(), 50); return null;");
  ASSERT_TRUE(reloading.has_value()) << reloading.error();
  std::this_thread::sleep_for(1500ms);
  in_about_window(session, "await wait(() => el('.titlebar'), 10000, 'the title bar');");
}

TEST(AboutJourney, InstalledUpdateNotesOpenOnceAfterTheRestart) {
  WindowSession session("installed-notes");
  FakePointer pointer(session.display());
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  wait_for_main_window(session);
  resize_window(session, 1280, 820);

  const std::string notes = R"JS(
    localStorage.setItem("vellumark.installed-update-notes", JSON.stringify({
      body: "# Highlights\n- Faster start on large repositories\n- The file browser\n\nThanks for testing.",
      label: "Vellumark 1.2.0", version: "1.2.0" }));
  )JS";
  in_about_window(session, notes);
  reload(session);
  Json shown = in_about_window(session, R"JS(
    const popover = await wait(() => el("[aria-label='Installed update changes']"), 10000, "the notes");
    return {
      title: popover.querySelector("h3").textContent,
      label: popover.querySelector(".installed-update-label")?.textContent ?? null,
      success: popover.querySelector(".installed-update-success").textContent,
      items: [...popover.querySelectorAll("li")].map((item) => item.textContent),
      text: [...popover.querySelectorAll(".release-notes p")].map((item) => item.textContent),
      highlights: popover.textContent.includes("Highlights"),
      stored: localStorage.getItem("vellumark.installed-update-notes"),
    };
  )JS");
  EXPECT_EQ(shown["title"], "Updated to Vellumark 1.2.0");
  EXPECT_EQ(shown["label"], "Vellumark 1.2.0");
  EXPECT_EQ(shown["success"], "Updated successfully.");
  EXPECT_EQ(shown["items"],
            Json::array({"Faster start on large repositories", "The file browser"}));
  EXPECT_EQ(shown["text"], Json::array({"Thanks for testing."}));
  EXPECT_EQ(shown["highlights"], false);
  EXPECT_TRUE(shown["stored"].is_null()) << "read once at start and removed";
  screenshot(session, "installed-notes-dark");

  // A press outside closes it; the next start does not bring it back.
  ScreenPoint away = on_screen(session, ".titlebar-drag");
  pointer.click(away.x, away.y + 300);
  in_about_window(session, R"JS(
    await wait(() => !el("[aria-label='Installed update changes']"), 5000, "the notes to close");
  )JS");
  reload(session);
  Json again = in_about_window(session, R"JS(
    await sleep(2000);
    return !!el("[aria-label='Installed update changes']");
  )JS");
  EXPECT_EQ(again, false);

  // In the light theme, closed with its own button.
  in_about_window(
      session,
      std::string(R"JS(localStorage.setItem("vellumark.appearance", "light");)JS") + notes);
  reload(session);
  in_about_window(session, R"JS(
    await wait(() => el("[aria-label='Installed update changes']"), 10000, "the notes");
    await wait(() => document.documentElement.dataset.theme === "light", 5000, "the light theme");
  )JS");
  screenshot(session, "installed-notes-light");
  in_about_window(session, R"JS(
    click(el("button[aria-label='Close installed update changes']"));
    await wait(() => !el("[aria-label='Installed update changes']"), 5000, "the notes to close");
  )JS");
}

// The feedback form takes a message typed with real keys: Send waits for three characters after
// trimming. Sending itself needs the update server's origin from the window shell and is tried
// against a loopback server where the shell's test build offers one.
TEST(AboutJourney, FeedbackFormWaitsForAMessageInBothThemes) {
  WindowSession session("feedback");
  FakeKeyboard keyboard(session.display());
  FakePointer pointer(session.display());
  ASSERT_TRUE(keyboard.ready() && pointer.ready()) << "the XTest extension could not be loaded";
  wait_for_main_window(session);
  resize_window(session, 1280, 820);

  in_about_window(session, R"JS(
    await openSettings();
    click(await wait(() => section("Feedback"), 5000, "the Feedback section"));
    await wait(() => el(".feedback-form textarea"), 5000, "the feedback form");
  )JS");
  const std::string state = R"JS(
    const send = el(".feedback-form button[type='submit']");
    return { disabled: send.disabled, label: send.textContent,
             status: el(".feedback-status").textContent,
             message: el(".feedback-form textarea").value };
  )JS";
  click_when_settled(session, pointer, ".feedback-form textarea");
  keyboard.type("  ok ");
  Json short_message = in_about_window(session, "await sleep(200);" + state);
  EXPECT_EQ(short_message,
            (Json{{"disabled", true}, {"label", "Send"}, {"status", ""}, {"message", "  ok "}}));
  keyboard.type("then the graph flickers");
  Json long_enough = in_about_window(session, "await sleep(200);" + state);
  EXPECT_EQ(long_enough["disabled"], false);
  click_when_settled(session, pointer, ".feedback-form input[type='text']");
  keyboard.type("octocat");
  Json form = in_about_window(session, R"JS(
    await sleep(200);
    return {
      heading: el(".feedback-form h4").textContent,
      contact: el(".feedback-form input[type='text']").value,
      picker: el(".feedback-picker span").textContent,
      accept: el(".feedback-picker input").getAttribute("accept"),
    };
  )JS");
  EXPECT_EQ(form, (Json{{"heading", "Report feedback"},
                        {"contact", "octocat"},
                        {"picker", "Attach screenshot"},
                        {"accept", "image/png,image/jpeg,image/webp"}}));
  screenshot(session, "feedback-dark");
  in_about_window(session, R"JS(
    click(section("General"));
    click(await wait(() => byText(".settings-popover button", "Light"), 5000, "the Light choice"));
    await wait(() => document.documentElement.dataset.theme === "light", 5000, "the light theme");
    click(section("Feedback"));
    await wait(() => el(".feedback-form textarea"), 5000, "the feedback form");
  )JS");
  screenshot(session, "feedback-light");
}

}  // namespace
}  // namespace vellumark::e2e
