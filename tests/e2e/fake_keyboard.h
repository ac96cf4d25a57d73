#pragma once

#include <dlfcn.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace vellumark::e2e {

// Real key presses on the test's X display through the XTest extension, loaded at run time so
// the tests build without its development files. The keys reach the focused window as the
// keyboard would send them, through the toolkit's own key bindings.
class FakeKeyboard {
 public:
  explicit FakeKeyboard(const std::string& display) {
    library_ = dlopen("libXtst.so.6", RTLD_NOW);
    if (library_ == nullptr) return;
    key_ = reinterpret_cast<Key>(dlsym(library_, "XTestFakeKeyEvent"));
    display_ = XOpenDisplay(display.c_str());
  }
  ~FakeKeyboard() {
    if (display_ != nullptr) XCloseDisplay(display_);
    if (library_ != nullptr) dlclose(library_);
  }
  FakeKeyboard(const FakeKeyboard&) = delete;
  FakeKeyboard& operator=(const FakeKeyboard&) = delete;

  bool ready() const { return display_ != nullptr && key_ != nullptr; }

  // Presses the keys in order, holding each until the last is pressed, then releases them in
  // reverse: {XK_Control_L, XK_z} is Ctrl+Z.
  void chord(const std::vector<KeySym>& keys) {
    for (KeySym key : keys) send(key, True);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) send(*it, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  // A key held down while the pointer does something (Ctrl for a click that adds to the
  // selection), and let go afterwards.
  void hold(KeySym key) { send(key, True); }
  void let_go(KeySym key) { send(key, False); }

  void type(const std::string& letters) {
    for (char letter : letters) chord({static_cast<KeySym>(letter)});
  }

 private:
  using Key = int (*)(Display*, unsigned int, Bool, unsigned long);
  void send(KeySym key, Bool press) {
    key_(display_, XKeysymToKeycode(display_, key), press, 0);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }

  void* library_ = nullptr;
  Display* display_ = nullptr;
  Key key_ = nullptr;
};

}  // namespace vellumark::e2e
