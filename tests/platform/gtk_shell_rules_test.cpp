// The desktop shell's rules that need no display: which pages are ours, which refused
// addresses go to the desktop, where a press starts a resize, which dropped addresses are local
// files, and the texts sent to the page.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/gtk/file_drop.h"
#include "platform/gtk/ipc_bridge.h"
#include "platform/gtk/navigation_policy.h"
#include "platform/gtk/script_reply.h"
#include "platform/gtk/window_edges.h"

namespace vellumark::platform::gtk {
namespace {

// Scheme and host have to match as a whole, without a port or user name, while path, query and
// fragment are free. "localhost.evil.example" is there because a comparison of the beginning alone
// would accept it.
TEST(GtkShellRules, OnlyTheApplicationsOwnOriginIsOurs) {
  struct Case {
    const char* uri;
    bool own;
  };
  const Case cases[] = {
      {"vellumark://localhost/index.html", true},
      {"vellumark://localhost/", true},
      {"vellumark://localhost/assets/main.js?x=1#y", true},
      {"VELLUMARK://localhost/index.html", true},  // schemes are case-insensitive
      {"vellumark://localhost:8080/index.html", false},
      {"vellumark://user@localhost/index.html", false},
      {"vellumark://evil.example/index.html", false},
      {"vellumark://localhost.evil.example/", false},
      {"http://localhost/index.html", false},
      {"http://localhost:1420/", false},
      {"about:blank", false},
      {"data:text/html,<p>x</p>", false},
      {"file:///etc/passwd", false},
      {"", false},
      {"not a uri", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_own_page(c.uri), c.own) << c.uri;
}

// Web and mail addresses are passed on. Local files, scripts, inline data and the application's
// own address are not, so a refused link of those kinds opens nothing.
TEST(GtkShellRules, RefusedLinksThatOpenOnTheDesktop) {
  EXPECT_TRUE(opens_elsewhere("https://github.com/o/r"));
  EXPECT_TRUE(opens_elsewhere("http://example.com/"));
  EXPECT_TRUE(opens_elsewhere("mailto:a@example.com"));
  EXPECT_FALSE(opens_elsewhere("file:///etc/passwd"));
  EXPECT_FALSE(opens_elsewhere("javascript:alert(1)"));
  EXPECT_FALSE(opens_elsewhere("data:text/html,x"));
  EXPECT_FALSE(opens_elsewhere("vellumark://localhost/index.html"));
}

TEST(GtkShellRules, PressesNearAnEdgeStartAResize) {
  struct Case {
    int x, y;
    // Empty when the press belongs to the page and starts no resize.
    std::optional<GdkWindowEdge> edge;
  };
  // The window is 1440 by 900, so its last pixel is 1439,899. Presses 3 pixels from a side (x = 3,
  // or 1439 - 1436) and 4 from the bottom (899 - 895) still count, while 6 pixels away (6,6 or
  // 1433,893) no longer does. A press near two sides gives the corner.
  const Case cases[] = {
      {0, 0, GDK_WINDOW_EDGE_NORTH_WEST},
      {1439, 0, GDK_WINDOW_EDGE_NORTH_EAST},
      {0, 899, GDK_WINDOW_EDGE_SOUTH_WEST},
      {1439, 899, GDK_WINDOW_EDGE_SOUTH_EAST},
      {700, 2, GDK_WINDOW_EDGE_NORTH},
      {700, 895, GDK_WINDOW_EDGE_SOUTH},
      {3, 400, GDK_WINDOW_EDGE_WEST},
      {1436, 400, GDK_WINDOW_EDGE_EAST},
      {6, 6, std::nullopt},
      {700, 400, std::nullopt},
      {1433, 893, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edge_at(c.x, c.y, 1440, 900), c.edge) << c.x << "," << c.y;
  }
}

TEST(GtkShellRules, EachEdgeShowsTheResizeCursorOfItsDirection) {
  // All eight values of GdkWindowEdge, so an edge with a missing or swapped cursor shows up here.
  const std::pair<GdkWindowEdge, const char*> cases[] = {
      {GDK_WINDOW_EDGE_NORTH_WEST, "nw-resize"}, {GDK_WINDOW_EDGE_NORTH, "n-resize"},
      {GDK_WINDOW_EDGE_NORTH_EAST, "ne-resize"}, {GDK_WINDOW_EDGE_WEST, "w-resize"},
      {GDK_WINDOW_EDGE_EAST, "e-resize"},        {GDK_WINDOW_EDGE_SOUTH_WEST, "sw-resize"},
      {GDK_WINDOW_EDGE_SOUTH, "s-resize"},       {GDK_WINDOW_EDGE_SOUTH_EAST, "se-resize"},
  };
  for (const auto& [edge, name] : cases) {
    EXPECT_STREQ(resize_cursor_name(edge), name) << name;
  }
}

TEST(GtkShellRules, RejectionsReachThePageAsOneJsonString) {
  EXPECT_EQ(json_string("Command x not found"), "\"Command x not found\"");
  // The result is a complete JSON literal with its own quotes, so line feeds and quotes inside the
  // message must come out escaped.
  EXPECT_EQ(json_string("line\n\"quoted\""), "\"line\\n\\\"quoted\\\"\"");
  // A message that is not UTF-8 still becomes a string the page can read.
  auto parsed = nlohmann::json::parse(json_string("bad \xff byte"));
  // The byte 0xff never occurs in UTF-8, and nlohmann's dump() throws on such text by default, so
  // json_string() has to deal with it. What replaces the byte is left open here.
  EXPECT_TRUE(parsed.is_string());
}

TEST(GtkShellRules, OnlyLocalFilesOfADropReachThePage) {
  const std::vector<std::string> uris = {
      "file:///home/ana/notes.md",
      "file:///home/ana/design%20notes%20%C3%A9.md",  // escapes decoded
      "file://localhost/tmp/a.png",
      "file://fileserver/share/b.txt",  // another machine's file
      "https://example.com/c.txt",
      "file:relative/d.txt",
      "not a uri",
      "",
  };
  // The order of the drop is kept and unusable entries are left out without failing the rest.
  // Escapes turn into bytes: %20 into a space, %C3%A9 into the two bytes of one accented letter.
  EXPECT_EQ(local_paths_of(uris),
            (std::vector<std::string>{"/home/ana/notes.md", "/home/ana/design notes \xc3\xa9.md",
                                      "/tmp/a.png"}));
}

// A file name on Linux is just bytes, so one that is not UTF-8 can be dropped too. It must not
// cost the page the other paths or the position.
TEST(GtkShellRules, ADropReachesThePageWithItsPathsAndPosition) {
  auto payload =
      nlohmann::json::parse(file_drop_payload({"/tmp/a b.md", "/tmp/\xff.txt"}, 12, 340.5));
  EXPECT_EQ(payload["paths"][0], "/tmp/a b.md");
  EXPECT_TRUE(payload["paths"][1].is_string());  // a name that is not UTF-8 still arrives
  EXPECT_EQ(payload["position"]["x"], 12);
  // A half pixel survives: the position is not rounded to whole numbers.
  EXPECT_EQ(payload["position"]["y"], 340.5);
}

}  // namespace
}  // namespace vellumark::platform::gtk
