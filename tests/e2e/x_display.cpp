#include "x_display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <poll.h>
#include <unistd.h>

#include <cstddef>
#include <stdexcept>

namespace vellumark::e2e {
namespace {

std::string text_property(Display* display, Window window, const char* name) {
  Atom atom = XInternAtom(display, name, False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, atom, 0, 1024, False, AnyPropertyType, &type, &format,
                         &items, &remaining, &data) != Success ||
      data == nullptr) {
    return {};
  }
  std::string text(reinterpret_cast<char*>(data), items);
  XFree(data);
  return text;
}

std::vector<long> long_property(Display* display, Window window, const char* name) {
  Atom atom = XInternAtom(display, name, False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display, window, atom, 0, 1024, False, AnyPropertyType, &type, &format,
                         &items, &remaining, &data) != Success ||
      data == nullptr) {
    return values;
  }
  auto* longs = reinterpret_cast<long*>(data);
  values.assign(longs, longs + items);
  XFree(data);
  return values;
}

}  // namespace

XvfbServer::XvfbServer(const std::filesystem::path& log, int width, int height) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // No auto-repeat ("-r"): a test's key is down between two fake events 30 ms apart, but on a
  // loaded machine the server could see it held past its repeat delay and type it twice
  // ("octoocat" for "octocat").
  process_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", screen,
                               "-nolisten", "tcp", "-noreset", "-r"},
      Environment{}, log, fds[1]);
  ::close(fds[1]);
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  while (::poll(&wait, 1, 15000) > 0) {
    char c = 0;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start; see " + log.string());
  display_ = ":" + number;
}

namespace {

// A window the application closes between our listing and our next question about it gives
// BadWindow; Xlib's default handler would end the test process. The call that met the error
// simply reports failure (or an empty answer), which the callers already handle.
int ignore_vanished_windows(Display*, XErrorEvent*) { return 0; }

}  // namespace

XClient::XClient(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
  if (display_ == nullptr) throw std::runtime_error("cannot open display " + display);
  XSetErrorHandler(ignore_vanished_windows);
}

XClient::~XClient() { XCloseDisplay(display_); }

int XClient::screen_width() const { return DisplayWidth(display_, DefaultScreen(display_)); }
int XClient::screen_height() const { return DisplayHeight(display_, DefaultScreen(display_)); }

std::vector<TopLevelWindow> XClient::top_levels() {
  std::vector<TopLevelWindow> windows;
  Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
  unsigned count = 0;
  XSync(display_, False);
  if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return windows;
  for (unsigned i = 0; i < count; ++i) {
    TopLevelWindow window;
    window.id = children[i];
    window.role = text_property(display_, window.id, "WM_WINDOW_ROLE");
    if (window.role.empty()) continue;
    window.title = text_property(display_, window.id, "WM_NAME");
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window.id, &attributes)) continue;
    window.viewable = attributes.map_state == IsViewable;
    window.x = attributes.x;
    window.y = attributes.y;
    window.width = attributes.width;
    window.height = attributes.height;
    for (long atom : long_property(display_, window.id, "_NET_WM_STATE")) {
      char* name = XGetAtomName(display_, static_cast<Atom>(atom));
      if (name) {
        window.net_wm_state.insert(name);
        XFree(name);
      }
    }
    std::vector<long> motif = long_property(display_, window.id, "_MOTIF_WM_HINTS");
    // flags bit 1 says the decorations field is set; 0 there means none.
    if (motif.size() >= 3 && (motif[0] & 2) != 0) window.decorated = motif[2] != 0;
    XSizeHints hints;
    long supplied = 0;
    if (XGetWMNormalHints(display_, window.id, &hints, &supplied)) {
      if (hints.flags & PMinSize) {
        window.min_width = hints.min_width;
        window.min_height = hints.min_height;
      }
      if (hints.flags & PMaxSize) {
        window.max_width = hints.max_width;
        window.max_height = hints.max_height;
      }
    }
    windows.push_back(window);
  }
  if (children) XFree(children);
  return windows;
}

std::optional<TopLevelWindow> XClient::window_with_role(const std::string& role) {
  for (const TopLevelWindow& window : top_levels()) {
    if (window.role == role) return window;
  }
  return std::nullopt;
}

int XClient::pop_ups_over(const TopLevelWindow& window) {
  Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
  unsigned count = 0;
  XSync(display_, False);
  if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
  int found = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (!text_property(display_, children[i], "WM_WINDOW_ROLE").empty()) continue;
    XWindowAttributes box;
    if (!XGetWindowAttributes(display_, children[i], &box) || box.map_state != IsViewable) continue;
    bool overlaps = box.x < window.x + window.width && window.x < box.x + box.width &&
                    box.y < window.y + window.height && window.y < box.y + box.height;
    if (overlaps) ++found;
  }
  if (children) XFree(children);
  return found;
}

bool XClient::has_focus(Window window) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  while (focus != 0 && focus != PointerRoot) {
    if (focus == window) return true;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, focus, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (parent == root) return false;
    focus = parent;
  }
  return false;
}

bool XClient::save_png(Window window, const std::filesystem::path& path) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window, &attributes)) return false;
  XImage* image =
      XGetImage(display_, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, image->width, image->height);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  // Xvfb's 24-bit screen keeps a pixel in 32 bits, blue first: those rows are read directly,
  // without a call per pixel; any other layout goes through Xlib's reader.
  bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                image->blue_mask == 0xff;
  for (int y = 0; y < image->height; ++y) {
    guchar* out = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    const auto* in = reinterpret_cast<const unsigned char*>(image->data) +
                     static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
    for (int x = 0; x < image->width; ++x, out += 3) {
      if (direct) {
        out[0] = in[4 * x + 2];
        out[1] = in[4 * x + 1];
        out[2] = in[4 * x];
        continue;
      }
      unsigned long pixel = XGetPixel(image, x, y);
      out[0] = (pixel >> 16) & 0xff;
      out[1] = (pixel >> 8) & 0xff;
      out[2] = pixel & 0xff;
    }
  }
  XDestroyImage(image);
  std::filesystem::create_directories(path.parent_path());
  // The least compression: a screenshot is looked at once and overwritten by the next run; the
  // files came out hardly larger, and the default level cost a journey a third of its own CPU.
  bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, "compression", "1", nullptr);
  g_object_unref(pixbuf);
  return saved;
}

}  // namespace vellumark::e2e
