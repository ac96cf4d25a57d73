#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "support/temp_dir.h"
#include "webdriver.h"
#include "x_display.h"

namespace vellumark::e2e {

// The real program in a window of its own: a fresh Xvfb, a temp HOME, no session bus and no
// accessibility bus, and a WebDriver session that started the test build of the application.
class WindowSession {
 public:
  explicit WindowSession(const std::string& name);

  WebDriver& driver() { return *driver_; }
  XClient& x() { return *x_; }
  const std::filesystem::path& home() const { return home_.path(); }
  std::filesystem::path opened_log() const { return home_.path() / "opened.log"; }
  // Where screenshots and logs of this session are kept.
  static std::filesystem::path artifacts();

  // The result of a script run as `async (ipc) => ...` in the main page.
  std::expected<Json, std::string> in_page(
      const std::string& body, std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  testing::TempDir home_;
  std::unique_ptr<XvfbServer> xvfb_;
  std::unique_ptr<XClient> x_;
  std::unique_ptr<WebDriver> driver_;
};

// Polls until the condition holds or the time is up.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);

}  // namespace vellumark::e2e
