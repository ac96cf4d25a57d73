#pragma once

#include <dlfcn.h>

#include <chrono>
#include <string>
#include <thread>

#include <X11/Xlib.h>

namespace vellumark::e2e {

// Real pointer input on the test's X display through the XTest extension, loaded at run time
// so the tests build without its development files.
class FakePointer {
 public:
  explicit FakePointer(const std::string& display) {
    library_ = dlopen("libXtst.so.6", RTLD_NOW);
    if (library_ == nullptr) return;
    motion_ = reinterpret_cast<Motion>(dlsym(library_, "XTestFakeMotionEvent"));
    button_ = reinterpret_cast<Button>(dlsym(library_, "XTestFakeButtonEvent"));
    display_ = XOpenDisplay(display.c_str());
  }
  ~FakePointer() {
    if (display_ != nullptr) XCloseDisplay(display_);
    if (library_ != nullptr) dlclose(library_);
  }
  FakePointer(const FakePointer&) = delete;
  FakePointer& operator=(const FakePointer&) = delete;

  bool ready() const { return display_ != nullptr && motion_ != nullptr && button_ != nullptr; }

  // A press and release of `button` (1 left, 3 right) at a point of the screen.
  void click(int x, int y, unsigned int button = 1) {
    move(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    button_(display_, button, True, 0);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    button_(display_, button, False, 0);
    XSync(display_, False);
  }

  // A drag in parts, for a journey that looks at the window while the button is held: press,
  // moves in steps, release where the pointer is.
  void press(int x, int y) {
    move(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    button_(display_, 1, True, 0);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  void glide(int from_x, int from_y, int to_x, int to_y, int steps = 10) {
    for (int step = 1; step <= steps; ++step) {
      move(from_x + (to_x - from_x) * step / steps, from_y + (to_y - from_y) * step / steps);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  void release() {
    button_(display_, 1, False, 0);
    XSync(display_, False);
  }

  // Press at `from`, hold, move to `to` in `steps`, release there.
  void drag(int from_x, int from_y, int to_x, int to_y,
            std::chrono::milliseconds hold = std::chrono::milliseconds(100), int steps = 10) {
    using std::chrono::milliseconds;
    move(from_x, from_y);
    std::this_thread::sleep_for(milliseconds(150));
    button_(display_, 1, True, 0);
    XSync(display_, False);
    std::this_thread::sleep_for(hold);
    for (int step = 1; step <= steps; ++step) {
      move(from_x + (to_x - from_x) * step / steps, from_y + (to_y - from_y) * step / steps);
      std::this_thread::sleep_for(milliseconds(30));
    }
    std::this_thread::sleep_for(milliseconds(150));
    button_(display_, 1, False, 0);
    XSync(display_, False);
  }

 private:
  using Motion = int (*)(Display*, int, int, int, unsigned long);
  using Button = int (*)(Display*, unsigned int, Bool, unsigned long);
  void move(int x, int y) {
    motion_(display_, -1, x, y, 0);
    XSync(display_, False);
  }

  void* library_ = nullptr;
  Display* display_ = nullptr;
  Motion motion_ = nullptr;
  Button button_ = nullptr;
};

}  // namespace vellumark::e2e
