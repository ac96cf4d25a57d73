#pragma once

// The X CLIPBOARD selection as the journeys read it: asked of its owner as UTF-8.
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vellumark::e2e {

inline std::optional<std::string> clipboard_text(const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return std::nullopt;
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom property = XInternAtom(display, "VELLUMARK_CLIPBOARD", False);
  XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
  XFlush(display);
  std::optional<std::string> text;
  for (int i = 0; i < 100 && !text; ++i) {
    XEvent event;
    while (XPending(display)) {
      XNextEvent(display, &event);
      if (event.type != SelectionNotify) continue;
      if (event.xselection.property == 0) {
        i = 100;
        break;
      }
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* data = nullptr;
      XGetWindowProperty(display, window, property, 0, 1 << 20, False, AnyPropertyType, &type,
                         &format, &items, &after, &data);
      if (data) {
        text = std::string(reinterpret_cast<char*>(data), items);
        XFree(data);
      }
    }
    if (!text) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return text;
}

}  // namespace vellumark::e2e
