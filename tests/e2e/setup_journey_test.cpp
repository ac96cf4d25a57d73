// The first start of a new user in the real window: setup opens by itself, finds git and the
// stand-in agents, keeps a bad path's text, walks to GitHub SSH and closes; the Tools section
// checks Claude Code; a second start opens no setup; a configured git that is gone is fixed
// from the setup and the window stops saying so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "git_command/git_test_support.h"
#include "page_script.h"
#include "support/temp_dir.h"
#include "window_session.h"
#include "window_steps.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::quoted;
using testing::write_script;

// The appearance as the interface applies it, for the second theme's screenshot.
std::string theme(const std::string& name) {
  // The name is pasted unescaped between single quotes, so it must be a plain word such as light
  // or dark. Only the page's root element changes; this script stores no choice. It returns no
  // value, so callers only check that it ran.
  return "document.documentElement.setAttribute('data-theme', '" + name +
         "'); document.documentElement.style.colorScheme = '" + name + "';";
}

// The shared helpers come first, then these shortcuts, then the body, all in one script, so a body
// can use them but must not declare the same names again at its top level. idle() needs aria-busy
// to be exactly "false": while there is no wizard the lookup gives undefined, which counts as
// busy. tones() keeps the order of the cards, so tones()[0] is Git. card() matches by prefix and
// takes the first hit; "GitHub CLI" also starts with "Git", so Git's card has to come first.
std::string setup_page(const std::string& body) {
  return page_script_helpers() + R"JS(
    const dialog = () => el(".setup-dialog");
    const idle = () => el(".setup-wizard")?.getAttribute("aria-busy") === "false";
    const card = (name) => all(".setup-card").find((c) => c.querySelector(".setup-card-name")?.textContent.startsWith(name));
    const tones = () => all(".setup-card-heading .tool-tone").map((t) => t.textContent);
    const press = (name, extra) => key(document.activeElement ?? document.body, name, extra);
  )JS" + body;
}

class SetupJourney : public ::testing::Test {
 protected:
  // place_ is already built when this body runs, since members are initialised first, so bin() is
  // usable here.
  SetupJourney() {
    fs::create_directories(bin());
    // Asked for its version, the script answers and leaves. Any other call prints an init line and
    // a result with is_error false, which the Tools section later reports as "Handshake passed".
    write_script(bin() / "claude",
                 "if [ \"$1\" = --version ]; then echo '2.0.1 (Claude Code)'; exit 0; fi\n"
                 "echo '{\"type\":\"system\",\"subtype\":\"init\",\"session_id\":\"s\"}'\n"
                 "echo '{\"type\":\"result\",\"is_error\":false,\"result\":\"OK\"}'\n");
    // Outside the version call this one reads a line before it answers with id 1, then stays alive
    // for five more seconds instead of ending right after its answer.
    write_script(bin() / "codex",
                 "if [ \"$1\" = --version ]; then echo 'codex-cli 1.0.0'; exit 0; fi\n"
                 "read -r line; echo '{\"id\":1,\"result\":{}}'; sleep 5\n");
    // A refused key: the reason on standard error and exit status 255. This is what leads the
    // setup to offer "Continue without verified SSH".
    write_script(bin() / "ssh",
                 "echo 'git@github.com: Permission denied (publickey).' >&2\nexit 255\n");
  }
  fs::path bin() const { return place_ / "bin"; }
  Environment environment() const {
    return {{"PATH", bin().string() + ":/usr/bin:/bin"}, {"SSH_AUTH_SOCK", std::nullopt}};
  }

  testing::TempDir place_;
};

TEST_F(SetupJourney, ANewUserIsGuidedThroughSetupOnlyOnTheFirstStart) {
  // Declared outside the block so that the second window can start on the same home after the
  // first session has been destroyed at the block's end.
  fs::path home;
  {
    WindowSession session("setup-first-start", environment(), FirstRun{});
    home = session.home();
    wait_for_main_window(session);
    // The focusable elements are collected only after detection, because the selector leaves out
    // disabled ones. The statuses are read before the bad path is typed and Git's is read again
    // after the refusal, so the two readings can be compared.
    auto tools = session.in_page(setup_page(R"JS(
      await wait(() => dialog(), 15000, "the setup opening by itself");
      await wait(idle, 20000, "detection");
      const named = dialog().getAttribute("aria-labelledby");
      const title = document.getElementById(named).textContent;
      const focusable = all(".setup-dialog button:not([disabled]), .setup-dialog input:not([disabled])");
      focusable[focusable.length - 1].focus();
      press("Tab");
      const wrapped = document.activeElement === focusable[0];
      press("Tab", { shiftKey: true });
      const back = document.activeElement === focusable[focusable.length - 1];
      const statuses = tones();
      // A window of its own in the middle, no taller than its step needs.
      const box = dialog().getBoundingClientRect();
      const step = el(".setup-step");
      const centred = Math.abs(box.left + box.width / 2 - innerWidth / 2) <= 1 && step.scrollHeight <= step.clientHeight + 1;
      click(card("Git").querySelector(".setup-card-heading"));
      const field = await wait(() => el("[aria-label='Git executable path']"));
      type(field, "/nowhere/git");
      click(byText(".setup-dialog button", "Save path"));
      const alert = await wait(() => el(".setup-dialog [role='alert']"), 10000);
      await wait(idle);
      // The refusal sits under the field it is about, which names it, and the card no longer
      // reads "Detected" beside a path that is not in use.
      const kept = el("[aria-label='Git executable path']");
      return { title, wrapped, back, statuses, centred, alert: alert.textContent,
               alertUnderField: alert.closest(".setup-path-form") === kept.closest(".setup-path-form"),
               describedBy: kept.getAttribute("aria-describedby") === alert.id,
               gitStatus: tones()[0], kept: kept.value,
               openDialog: !!el("[aria-label='Close Open dialog']") };
    )JS"),
                                 60s);
    // An ASSERT leaves the test here, so the lines below never read a result that is not there.
    ASSERT_TRUE(tools.has_value()) << tools.error();
    EXPECT_EQ((*tools)["title"], "Setup Vellumark");
    EXPECT_EQ((*tools)["wrapped"], true) << "Tab on the last goes to the first";
    EXPECT_EQ((*tools)["back"], true) << "Shift+Tab on the first goes to the last";
    EXPECT_EQ((*tools)["statuses"], Json::array({"Detected", "Not found", "Detected", "Detected"}));
    // The middle of the dialog may be one pixel off. In a window 1200 wide, a dialog 600 wide at
    // left 300 gives 300 + 300 - 600 = 0 and passes; at left 302 it gives 2 and fails. The step
    // must also fit without scrolling, again within a pixel.
    EXPECT_EQ((*tools)["centred"], true) << "the setup is a centred window sized to its step";
    // The path typed is a full one, so what is refused is that nothing exists there.
    EXPECT_EQ((*tools)["alert"], "Choose an existing executable using its full path");
    EXPECT_EQ((*tools)["alertUnderField"], true);
    EXPECT_EQ((*tools)["describedBy"], true);
    EXPECT_EQ((*tools)["gitStatus"], "Needs attention");
    // The field is looked up again after the refusal, so this is the text the user sees then, not
    // a leftover of an element that was replaced.
    EXPECT_EQ((*tools)["kept"], "/nowhere/git");
    // The Open dialog waits its turn: it must not show while the setup is open, and the next
    // script finds it once the setup has closed.
    EXPECT_EQ((*tools)["openDialog"], false);
    screenshot(session, "setup-tools-dark");
    ASSERT_TRUE(session.in_page(theme("light")));
    screenshot(session, "setup-tools-light");
    // Back to dark, because the next picture of this window is saved under a dark name.
    ASSERT_TRUE(session.in_page(theme("dark")));

    // This goes on from the dialog the last script left open. The finders end in "&& b" so that
    // wait hands back the button itself, and only once it is enabled; a click on a disabled button
    // would do nothing.
    auto ssh = session.in_page(setup_page(R"JS(
      click(byText(".setup-footer button", "Continue to GitHub SSH"));
      const check = await wait(() => { const b = byText(".setup-footer button", "Check key"); return b && !b.disabled && b; }, 20000, "Check key");
      click(check);
      const go = await wait(() => { const b = byText(".setup-footer button", "Continue without verified SSH"); return b && !b.disabled && b; }, 20000, "the failed check");
      click(go);
      await wait(() => !dialog(), 5000, "the setup closing");
      return { open: !!(await wait(() => el("[aria-label='Close Open dialog']"), 15000)) };
    )JS"),
                               60s);
    ASSERT_TRUE(ssh.has_value()) << ssh.error();

    // Headings are read only when no card says "Checking…" any more, or the summary would hold
    // passing states. The Claude card is found by its exact name.
    auto settings = session.in_page(setup_page(R"JS(
      click(el("[aria-label='Close Open dialog']"));
      click(await wait(() => el("[aria-label='Settings']")));
      click(await wait(() => byText(".settings-sections button", "Tools")));
      const section = await wait(() => el("[aria-label='Tool compatibility']"));
      await wait(() => all(".tool-card .tool-tone").every((t) => t.textContent !== "Checking…"), 20000);
      const summary = all(".tool-card .setup-card-heading").map((h) => h.textContent);
      const ghCard = all(".tool-card").find((c) => c.textContent.startsWith("GitHub CLI"));
      click(ghCard.querySelector(".setup-card-heading"));
      click(await wait(() => byText(".tool-card button", "Install GitHub CLI")));
      const claude = all(".tool-card").find((c) => c.querySelector("strong")?.textContent === "Claude Code");
      click(claude.querySelector(".setup-card-heading"));
      click(await wait(() => byText(".tool-card button", "Check Claude handshake")));
      const passed = await wait(() => all(".tool-card li").find((li) => li.textContent.includes("Temporary session check")), 20000);
      await wait(() => passed.querySelector(".tool-tone")?.textContent === "Handshake passed", 20000, "the handshake");
      return { summary, handshake: passed.querySelector(".tool-tone").textContent, error: section.querySelector("[role='alert']")?.textContent ?? null };
    )JS"),
                                    60s);
    ASSERT_TRUE(settings.has_value()) << settings.error();
    EXPECT_EQ((*settings)["handshake"], "Handshake passed");
    // textContent joins the name and the status without a space between them, hence "(`gh`)Not
    // found".
    EXPECT_EQ((*settings)["summary"][1], "GitHub CLI (`gh`)Not found");
    EXPECT_TRUE(wait_until(
        [&] {
          // The log may not exist yet on the first rounds, so its existence is tested before it is
          // read.
          return fs::exists(session.opened_log()) &&
                 testing::read_file(session.opened_log()).find("https://cli.github.com/") !=
                     std::string::npos;
        },
        5s))
        << "the install page was asked for";
    screenshot(session, "settings-tools-dark");
    ASSERT_TRUE(session.in_page(theme("light")));
    screenshot(session, "settings-tools-light");

    // A path the Tools section refuses: the reason under its field, and the row no longer
    // reads as fine beside it.
    auto refused = session.in_page(setup_page(R"JS(
      const gitCard = () => all(".tool-card").find((c) => c.querySelector("strong")?.textContent === "Git");
      const git = gitCard();
      if (git.querySelector(".setup-card-heading").getAttribute("aria-expanded") !== "true") click(git.querySelector(".setup-card-heading"));
      const field = await wait(() => { const f = gitCard().querySelector("[aria-label='Git executable path']"); return f?.matches(":enabled") && f; }, 10000, "the path field");
      type(field, "/nowhere/git");
      click(byText(".tool-card button", "Save path"));
      const alert = await wait(() => gitCard().querySelector(".tool-path-setting [role='alert']"), 10000, "the refusal");
      gitCard().scrollIntoView({ block: "start" });
      return { alert: alert.textContent, describedBy: field.getAttribute("aria-describedby") === alert.id,
               status: gitCard().querySelector(".setup-card-heading .tool-tone").textContent };
    )JS"),
                                   30s);
    // The script opens the Git card only if it is closed, since a click on an open one would fold
    // it and hide the field. The card is looked up afresh at each use.
    ASSERT_TRUE(refused.has_value()) << refused.error();
    EXPECT_EQ(*refused, Json({{"alert", "Choose an existing executable using its full path"},
                              {"describedBy", true},
                              {"status", "Needs attention"}}));
    screenshot(session, "settings-tools-path-refused-light");
    ASSERT_TRUE(session.in_page(theme("dark")));
    screenshot(session, "settings-tools-path-refused-dark");
  }

  // Same home, but no FirstRun this time, and the first window is already gone.
  WindowSession again("setup-second-start", home, environment());
  wait_for_main_window(again);
  // Waiting for the Open dialog first gives the page time to settle; asked at once, a setup that
  // was merely late would pass as absent.
  auto second = again.in_page(setup_page(R"JS(
    await wait(() => el("[aria-label='Close Open dialog']"), 15000, "the Open dialog");
    return { setup: !!dialog() };
  )JS"),
                              30s);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ((*second)["setup"], false) << "setup opens by itself only on the first start";
}

TEST_F(SetupJourney, AGitThatIsGoneIsReplacedFromTheSetup) {
  fs::path repository = place_ / "work";
  testing::make_repository(repository);
  // Declared before the session, so the home outlives the window that uses it.
  testing::TempDir home;
  fs::path data = home.path() / ".local/share/com.vellumark.desktop";
  fs::create_directories(data);
  // Written before the window starts, so the program finds the dead path from its very first look
  // at the settings.
  testing::write_file(data / "onboarding.json", R"({"gitPath": "/gone/bin/git"})");
  WindowSession session("setup-gone-git", home.path(), environment());
  wait_for_main_window(session);
  // Queued before the script runs, because its first steps already ask the chooser for a folder.
  session.queue_chooser_answers({repository.string()});
  // The failed open leaves its error on the empty window. The setup is then opened by hand from
  // the settings, and the error has to vanish without another attempt at opening: the script only
  // saves the path and waits.
  auto fixed = session.in_page(setup_page(open_from_file_system_steps() + R"JS(
    const shown = await wait(() => el(".empty-state [role='alert']"), 15000, "the git error");
    const before = shown.textContent;
    click(await wait(() => el("[aria-label='Settings']")));
    click(await wait(() => byText(".settings-content button", "Run setup")));
    await wait(() => dialog() && idle(), 20000, "detection");
    const gitStatus = tones()[0];
    click(card("Git").querySelector(".setup-card-heading"));
    const field = await wait(() => el("[aria-label='Git executable path']"));
    const prefilled = field.value;
    type(field, "/usr/bin/git");
    click(byText(".setup-dialog button", "Save path"));
    await wait(() => idle() && tones()[0] === "Detected", 20000, "the saved git");
    await wait(() => !el(".empty-state [role='alert']"), 5000, "the error cleared");
    return { before, gitStatus, prefilled };
  )JS"),
                               60s);
  ASSERT_TRUE(fixed.has_value()) << fixed.error();
  // Only the start is compared; the rest of the message is left open.
  EXPECT_TRUE((*fixed)["before"].get<std::string>().starts_with("Git could not be started:"))
      << (*fixed)["before"];
  // A working git is on the PATH, yet the status is about the configured path: it is not quietly
  // replaced by the one that could be found.
  EXPECT_EQ((*fixed)["gitStatus"], "Not found");
  EXPECT_EQ((*fixed)["prefilled"], "/gone/bin/git");
  screenshot(session, "setup-git-fixed");

  // The first attempt has used up the earlier answer, so the second one needs its own.
  session.queue_chooser_answers({repository.string()});
  auto opened = session.in_page(setup_page(R"JS(
    click(el("[aria-label='Close setup']"));
    click(await wait(() => byText(".empty-state button", "Add repository"), 10000));
    click(await wait(() => byText("[role='dialog'] button", "From file system")));
    await wait(() => el(".sidebar-section"), 20000, "the repository");
    return all(".sidebar-section").map((s) => s.getAttribute("aria-label"));
  )JS"),
                                40s);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  // The script waited for a sidebar section before it listed them, so this loop has titles to look
  // at.
  for (const auto& title : *opened) {
    EXPECT_NE(title, "Pull requests") << "no gh: no hosting sections";
    EXPECT_NE(title, "Actions");
  }
}

}  // namespace
}  // namespace vellumark::e2e
