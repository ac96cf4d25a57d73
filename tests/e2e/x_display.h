#pragma once

#include <X11/Xlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "background_process.h"

namespace vellumark::e2e {

// An Xvfb server of the test's own, on the first free display number.
class XvfbServer {
 public:
  XvfbServer(const std::filesystem::path& log, int width = 1920, int height = 1080);
  const std::string& display() const { return display_; }

 private:
  std::unique_ptr<BackgroundProcess> process_;
  std::string display_;
};

// One top-level window as the X server sees it (no window manager runs).
struct TopLevelWindow {
  Window id = 0;
  std::string role;   // WM_WINDOW_ROLE: the window's label
  std::string title;  // WM_NAME
  bool viewable = false;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::set<std::string> net_wm_state;  // "_NET_WM_STATE_ABOVE", ...
  bool decorated = true;               // _MOTIF_WM_HINTS
  int min_width = 0;                   // WM_NORMAL_HINTS
  int min_height = 0;
  std::optional<int> max_width;  // none when the window has no upper limit
  std::optional<int> max_height;
};

class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  int screen_width() const;
  int screen_height() const;
  std::vector<TopLevelWindow> top_levels();
  std::optional<TopLevelWindow> window_with_role(const std::string& role);
  // How many mapped windows without a role of their own (tooltips, pop-up menus) lie over part
  // of `window`: a capture of the window shows each of them as a black patch.
  int pop_ups_over(const TopLevelWindow& window);
  // Whether the keyboard focus is on the window or inside it.
  bool has_focus(Window window);
  // Writes what the window shows as a PNG file.
  bool save_png(Window window, const std::filesystem::path& path);

 private:
  Display* display_ = nullptr;
};

}  // namespace vellumark::e2e
