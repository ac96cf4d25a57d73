/*
 * Brings up a private X display, prepares a home folder, and launches the program through
 * WebDriver so that tests can run scripts in its page. The constructors differ in the members they
 * set before handing over to start, which does the work in a fixed order and throws if no session
 * results. Afterwards in_page carries scripts to the page and their results back, and wait_until
 * serves conditions that need polling.
 */
#include "window_session.h"

#include <fstream>
#include <stdexcept>
#include <thread>

namespace vellumark::e2e {

std::filesystem::path WindowSession::artifacts() { return artifacts_folder(); }

WindowSession::WindowSession(const std::string& name) : WindowSession(name, Environment{}) {}

WindowSession::WindowSession(const std::string& name, const Environment& extra_environment) {
  start(name, extra_environment);
}

WindowSession::WindowSession(const std::string& name, CommandLine,
                             std::vector<std::string> arguments)
    : arguments_(std::move(arguments)) {
  start(name, Environment{});
}

// The flag merely stops start from writing onboarding.json, so the program finds none in the fresh
// temporary home.
WindowSession::WindowSession(const std::string& name, const Environment& extra_environment,
                             FirstRun)
    : first_run_(true) {
  start(name, extra_environment);
}

// Replaces the default path into home_; that temporary folder is still created but does not serve
// as the home.
WindowSession::WindowSession(const std::string& name, const std::filesystem::path& existing_home,
                             const Environment& extra_environment)
    : home_path_(existing_home) {
  start(name, extra_environment);
}

WindowSession::WindowSession(const std::string& name, const std::filesystem::path& existing_home,
                             const Environment& extra_environment,
                             const std::filesystem::path& program)
    : home_path_(existing_home), program_(program) {
  start(name, extra_environment);
}

// The order matters: the X client connects to the server's display, and the driver needs both the
// display name and the prepared home.
void WindowSession::start(const std::string& name, const Environment& extra_environment) {
  std::filesystem::create_directories(artifacts());
  xvfb_ = std::make_unique<XvfbServer>(artifacts() / (name + "-xvfb.log"));
  x_ = std::make_unique<XClient>(xvfb_->display());
  std::string home = home_path_.string();
  std::filesystem::path data_folder = home_path_ / ".local/share/com.vellumark.desktop";
  // Written only when absent, so a second run on the same home keeps what the first one stored.
  // The folder has to agree with XDG_DATA_HOME below.
  if (!first_run_ && !std::filesystem::exists(data_folder / "onboarding.json")) {
    std::filesystem::create_directories(data_folder);
    testing::write_file(data_folder / "onboarding.json", "{}\n");
  }
  Environment environment = {
      {"DISPLAY", xvfb_->display()},
      {"WAYLAND_DISPLAY", std::nullopt},
      {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
      {"NO_AT_BRIDGE", "1"},
      {"HOME", home},
      {"XDG_DATA_HOME", home + "/.local/share"},
      {"XDG_CONFIG_HOME", home + "/.config"},
      {"XDG_CACHE_HOME", home + "/.cache"},
      {"XDG_RUNTIME_DIR", std::nullopt},
      {"VELLUMARK_TEST_OPENED_LOG", opened_log().string()},
      {"VELLUMARK_TEST_BRIDGE_LOG", bridge_log().string()},
      {"VELLUMARK_TEST_CHOOSER_QUEUE", chooser_queue().string()},
      // Xvfb has no DRI3: WebKit's DMA-BUF renderer would leave the X window blank.
      {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
  };
  // Applied last, so a caller's value replaces a default with the same key.
  for (const auto& [key, value] : extra_environment) environment[key] = value;
  std::filesystem::path log = artifacts() / (name + "-app.log");
  // The file is named after the session, so a log from an earlier run would otherwise be mistaken
  // for this one's.
  std::filesystem::remove(log);
  // The variables go to the driver, because new_session passes the program just a path and
  // arguments.
  driver_ = std::make_unique<WebDriver>(environment, log);
  auto session = driver_->new_session(program_.string(), arguments_);
  if (!session) throw std::runtime_error("no WebDriver session: " + session.error());
}

// Writes one line per answer, so an answer must not contain a line break itself; "" becomes an
// empty line.
void WindowSession::queue_chooser_answers(const std::vector<std::string>& answers) {
  std::ofstream queue(chooser_queue(), std::ios::app);
  for (const std::string& answer : answers) queue << answer << '\n';
}

std::expected<Json, std::string> WindowSession::in_page(const std::string& body,
                                                        std::chrono::milliseconds timeout) {
  // The body becomes the inside of an async function, so it may await and needs a return to hand
  // back a value. An undefined result is turned into null, because JSON would drop the "ok" member
  // otherwise.
  std::string script =
      "const done = arguments[arguments.length - 1];"
      "const ipc = window.__VELLUMARK_IPC__;"
      "(async (ipc) => {" +
      body +
      "})(ipc).then((value) => done({ ok: value === undefined ? null : value }),"
      "(error) => done({ error: String(error && error.message ? error.message : error) }));";
  auto value = driver_->execute_async(script, Json::array(), timeout);
  if (!value) return value;
  // A script that threw still ends as a successful WebDriver call, so its error is unpacked here
  // and looks to the caller like a driver failure.
  if (value->contains("error")) return std::unexpected((*value)["error"].get<std::string>());
  return (*value)["ok"];
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A last look catches a condition that came true during the final sleep, and gives a zero limit
  // one check.
  return condition();
}

}  // namespace vellumark::e2e
