// The GitHub SSH settings tried as a new user would, in the real window: the application's key
// made, copied, checked against a loopback sshd standing in for GitHub, removed after the
// confirmation, and the messages of a key that already exists and of a ".pub" chosen.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <thread>

#include "git_command/ssh/ssh_test_support.h"
#include "journey_steps.h"
#include "page_script.h"
#include "support/temp_dir.h"
#include "window_session.h"
#include "window_steps.h"
#include "x_clipboard.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Puts shared lookups in front of a script body, which may use await and return. The lookups are
// arrow functions, so each call queries the page afresh and sees the form after a re-render.
// shown() gathers the visible state into one object, with null for a part that isn't there, but it
// reads through view() unguarded and throws if the SSH section is missing; scripts wait for view()
// or an element of the section first.
std::string ssh_page(const std::string& body) {
  return page_script_helpers() + R"JS(
    const view = () => el("section[aria-label='GitHub SSH']");
    const button = (text) => byText("section[aria-label='GitHub SSH'] button", text);
    const idle = () => view() && view().getAttribute("aria-busy") === "false";
    const shown = () => ({
      error: view().querySelector("[role='alert']")?.textContent ?? null,
      info: view().querySelector(".ssh-info")?.textContent ?? null,
      status: view().querySelector(".ssh-status")?.textContent ?? null,
      success: !!view().querySelector(".ssh-status.success"),
      publicKey: view().querySelector(".ssh-copy code")?.textContent ?? null,
      field: view().querySelector("[aria-label='SSH private key path']")?.value ?? null,
      cards: all(".ssh-card-title").map((b) => b.textContent),
      buttons: all("section[aria-label='GitHub SSH'] button").map((b) => b.textContent.trim()),
    });
  )JS" + body;
}

// Gives each test its own temporary folder, a loopback sshd and an ssh wrapper that leads to it,
// so the GitHub check runs without the network.
class SshSettingsJourney : public ::testing::Test {
 protected:
  // The wrapper goes into place_/bin together with the sshd's host key line. It takes effect only
  // in a session whose PATH lists that folder first, as the test below sets up.
  SshSettingsJourney() : sshd_(place_ / "sshd") {
    testing::write_forwarding_ssh(place_ / "bin", sshd_, sshd_.known_hosts_line());
  }
  // Only composes the path under the session's own home; the file need not exist. The public half
  // is the same path with ".pub" added.
  fs::path app_key(WindowSession& session) const {
    return session.home() / ".ssh" / "vellumark" / "github_ed25519";
  }
  // Pauses so the page can settle before the picture, then runs the accessibility check on the
  // same state. The ASSERT leaves only this helper: a missing main window is recorded as a
  // failure, but the calling test goes on.
  void screenshot(WindowSession& session, const std::string& name) {
    std::this_thread::sleep_for(400ms);
    auto main = session.x().window_with_role("main");
    ASSERT_TRUE(main.has_value());
    EXPECT_TRUE(session.x().save_png(main->id, WindowSession::artifacts() / (name + ".png")));
    check_accessibility_at(session, name);
  }

  // Must stay declared before sshd_, which is constructed from a path inside this folder and is
  // destroyed before it.
  testing::TempDir place_;
  testing::LoopbackSshd sshd_;
};

TEST_F(SshSettingsJourney, AppOnlyKeyFromCreationToRemoval) {
  // place_/bin comes first so that "ssh" resolves to the wrapper, while the system folders still
  // supply the other tools. SSH_AUTH_SOCK gets no value, so keys in the agent of whoever runs the
  // test play no part.
  WindowSession session("ssh-settings", {{"PATH", (place_ / "bin").string() + ":/usr/bin:/bin"},
                                         {"SSH_AUTH_SOCK", std::nullopt}});
  // The window can exist before it is shown, so the wait asks for both; the lookup is tested
  // before it is dereferenced.
  ASSERT_TRUE(wait_until(
      [&] {
        auto main = session.x().window_with_role("main");
        return main && main->viewable;
      },
      15s));

  // Settings → SSH: the standalone form checks by itself, and nothing is set up yet.
  auto opened = session.in_page(ssh_page(R"JS(
    const close = await wait(() => el("[aria-label='Close Open dialog']"), 15000);
    click(close);
    click(await wait(() => el("[aria-label='Settings']")));
    click(await wait(() => byText(".settings-sections button", "SSH")));
    await wait(() => view() && idle() && view().querySelector(".ssh-status"), 20000);
    return shown();
  )JS"),
                                30s);
  // Each script result is asserted before it is dereferenced; the error is read only when the
  // assertion fails.
  ASSERT_TRUE(opened.has_value()) << opened.error();
  ASSERT_TRUE(opened->is_object()) << opened->dump();
  EXPECT_EQ((*opened)["cards"], Json::array({"Create a Vellumark key", "Use existing key"}));
  EXPECT_FALSE((*opened)["success"].get<bool>());
  screenshot(session, "ssh-settings-new-user-dark");

  // Generate: the key's path and public key are shown; Copy fills the clipboard.
  auto generated = session.in_page(ssh_page(R"JS(
    click(button("Generate app-only key"));
    await wait(() => idle() && view().querySelector(".ssh-copy"), 15000);
    const before = shown();
    click(el("[aria-label='Copy SSH public key']"));
    await wait(() => byText(".ssh-notice", "Public key copied."));
    return { ...before, notice: el(".ssh-notice").textContent };
  )JS"));
  ASSERT_TRUE(generated.has_value()) << generated.error();
  fs::path key = app_key(session);
  ASSERT_TRUE(fs::exists(key));
  // The file on disk is the reference: the key shown in the page and the clipboard text must both
  // equal it.
  std::string public_key = testing::public_key_of(key);
  EXPECT_EQ((*generated)["publicKey"], public_key);
  EXPECT_NE((*generated)["status"].get<std::string>().find("Using private key: " + key.string()),
            std::string::npos);
  // Read through the X display, not the page, so it shows that the copy reached other programs.
  EXPECT_EQ(clipboard_text(session.display()), public_key);
  screenshot(session, "ssh-settings-generated-dark");

  // GitHub (the loopback sshd) learns the key; the check then succeeds.
  sshd_.authorize(key);
  // After the check succeeds, the same script clicks the link button and sleeps briefly, because
  // opening an address leaves nothing in the page to wait for; the log read below is the evidence.
  auto checked = session.in_page(ssh_page(R"JS(
    click(button("Check GitHub access"));
    await wait(() => idle() && el(".ssh-status.success"), 20000);
    click(byText("section[aria-label='GitHub SSH'] button", "Add key on GitHub"));
    await sleep(300);
    return shown();
  )JS"),
                                 30s);
  ASSERT_TRUE(checked.has_value()) << checked.error();
  EXPECT_NE((*checked)["status"].get<std::string>().find(
                "GitHub SSH authentication works for Vellumark."),
            std::string::npos);
  // Compares the whole log, so a second opened address would fail here too.
  EXPECT_EQ(testing::read_file(session.opened_log()), "https://github.com/settings/ssh/new\n");
  screenshot(session, "ssh-settings-checked-dark");
  auto light = session.in_page(ssh_page(R"JS(
    click(byText(".settings-sections button", "General"));
    click(await wait(() => el("[aria-label='Always use the light appearance']")));
    click(byText(".settings-sections button", "SSH"));
    await wait(() => view() && idle() && el(".ssh-status.success"), 20000);
    return document.documentElement.dataset.theme;
  )JS"),
                               30s);
  ASSERT_TRUE(light.has_value()) << light.error();
  EXPECT_EQ(*light, "light");
  screenshot(session, "ssh-settings-checked-light");

  // Remove waits for the confirmation: cancelled, nothing happens; accepted, the files go.
  auto start_removal = [&] {
    // "Change key" is clicked only if present, since the remove button may already be on view. The
    // removal click is deferred with setTimeout so that the script returns first; the question it
    // raises is then read and answered from C++.
    return session.in_page(ssh_page(R"JS(
      if (button("Change key")) click(button("Change key"));
      const remove = await wait(() => button("Remove Vellumark key"));
      setTimeout(() => remove.click(), 0);
      return true;
    )JS"),
                           30s);
  };
  // Success here means only that the click was scheduled, hence the pause before the question is
  // read.
  ASSERT_TRUE(start_removal().has_value());
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(prompt_text(session), "Remove the Vellumark SSH key files at " + key.string() +
                                      " from this device? If the key may have been exposed, remove "
                                      "it from your GitHub SSH keys too.");
  screenshot(session, "ssh-settings-remove-key-question");
  answer_prompt(session, false);
  // Leaves time for a wrongly started removal to delete the file before the check that it still
  // exists.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(fs::exists(key)) << "cancelling runs nothing";
  screenshot(session, "ssh-settings-change-key-light");
  auto reopened = session.in_page(ssh_page("return !!button('Remove Vellumark key');"));
  ASSERT_TRUE(reopened.has_value()) << reopened.error();
  auto removal = session.in_page(ssh_page(R"JS(
    const remove = button("Remove Vellumark key");
    setTimeout(() => remove.click(), 0);
    return true;
  )JS"));
  ASSERT_TRUE(removal.has_value()) << removal.error();
  std::this_thread::sleep_for(500ms);
  // Stops the test if no question appeared, before an answer is sent to nothing.
  ASSERT_FALSE(prompt_text(session).empty());
  answer_prompt(session, true);
  // The return of the Generate button marks the end of the removal; only then are both files
  // looked for on disk.
  auto removed = session.in_page(ssh_page(R"JS(
    await wait(() => idle() && button("Generate app-only key"), 15000);
    return shown();
  )JS"));
  ASSERT_TRUE(removed.has_value()) << removed.error();
  EXPECT_FALSE(fs::exists(key));
  EXPECT_FALSE(fs::exists(key.string() + ".pub"));

  // A key made meanwhile (another window, an earlier install): Generate says so and offers it.
  testing::make_ssh_key(key, "ed25519", "", false, "Vellumark GitHub");
  // The key was written after the page had gone back to offering Generate, so this click is what
  // brings the existing file to light.
  auto again = session.in_page(ssh_page(R"JS(
    click(button("Generate app-only key"));
    await wait(() => idle() && view().querySelector(".ssh-info"), 15000);
    return shown();
  )JS"));
  ASSERT_TRUE(again.has_value()) << again.error();
  // Information in a neutral frame, not an error.
  EXPECT_EQ((*again)["info"],
            "A Vellumark key already exists. You can select it or remove it below.");
  EXPECT_TRUE((*again)["error"].is_null());
  // Nothing was typed: the form itself filled in the existing key's path.
  EXPECT_EQ((*again)["field"], key.string());
  screenshot(session, "ssh-settings-key-exists-light");

  // A ".pub" chosen: the message, and the field keeps what was typed.
  std::string pub = key.string() + ".pub";
  // dump() turns the path into a quoted, escaped JavaScript string, and the raw string after it
  // starts with the closing parenthesis, giving type(field, "…/github_ed25519.pub"); as the first
  // statement.
  auto chose_pub = session.in_page(
      ssh_page("type(view().querySelector(\"[aria-label='SSH private key path']\"), " +
               Json(pub).dump() + R"JS();
    click(button("Use this private key"));
    await wait(() => idle() && byText("[role='alert']", "That's the public key; pick the file without .pub."), 15000);
    return shown();
  )JS"));
  ASSERT_TRUE(chose_pub.has_value()) << chose_pub.error();
  EXPECT_EQ((*chose_pub)["error"], "That's the public key; pick the file without .pub.");
  EXPECT_EQ((*chose_pub)["field"], pub);
  screenshot(session, "ssh-settings-pub-refused-light");
}

}  // namespace
}  // namespace vellumark::e2e
