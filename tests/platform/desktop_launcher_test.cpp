// Opening through GIO's launcher, seen by a recorder application made the desktop's default,
// and revealing through a stand-in file manager on a private session bus.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop_launcher.h"
#include "support/run_program.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace vellumark::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::ScopedVariable;

// The body comes without the "#!/bin/sh" line, which is added here. Mode 0755 lets the script be
// started directly by its path.
void write_script(const fs::path& path, const std::string& body) {
  testing::write_file(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

// Single quotes keep spaces and `$` literal in the shell. The path must not contain a single quote
// itself, since that would end the quoting.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// org.freedesktop.FileManager1 on a bus of its own: keeps the items it was asked to show.
class StandInFileManager {
 public:
  // Starts the serving thread and blocks for at most 10 seconds until the bus has granted or
  // refused the name. The predicate also covers an answer that came before the wait began.
  // Afterwards ready() tells which it was.
  explicit StandInFileManager(const std::string& address) {
    thread_ = std::thread([this, address] { serve(address); });
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, 10s, [&] { return owned_ || failed_; });
  }
  ~StandInFileManager() {
    if (loop_ != nullptr) g_main_loop_quit(loop_);
    // serve() works on this object's members, so its thread has to be finished before they are
    // destroyed.
    thread_.join();
  }
  bool ready() {
    std::lock_guard guard(lock_);
    return owned_;
  }
  // Hands out a copy made under the lock, because the method handler adds to the list from the
  // serving thread.
  std::vector<std::string> shown() {
    std::lock_guard guard(lock_);
    return shown_;
  }

 private:
  // Body of the serving thread. It gets a main context of its own, made the thread's default
  // before anything touches D-Bus, so that the method calls and name callbacks are dispatched by
  // this thread's loop. The test's thread can then block in a call without holding up the answer
  // to it.
  void serve(const std::string& address) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    // The message bus flag makes GDBus introduce itself to the bus and receive a unique name,
    // without which it could not own a well-known one.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    // The argument types here, "as" and "s", have to agree with the format string the handler
    // unpacks them with.
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
        "<arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
        "</interface></node>",
        nullptr);
    // These lambdas become plain C function pointers and so cannot capture; the object reaches
    // them as `self`, the user data given at registration. The two null entries are the property
    // getter and setter, as the interface has no properties.
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const char*, const char*, const char*, const char*,
           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
          auto* manager = static_cast<StandInFileManager*>(self);
          GVariantIter* uris = nullptr;
          const char* startup = nullptr;
          // "as" creates an iterator that has to be freed, while "&s" only lends a pointer into
          // the message. emplace_back() copies each URI, so the list outlives the message.
          g_variant_get(parameters, "(as&s)", &uris, &startup);
          const char* uri = nullptr;
          {
            std::lock_guard guard(manager->lock_);
            while (g_variant_iter_next(uris, "&s", &uri)) manager->shown_.emplace_back(uri);
          }
          g_variant_iter_free(uris);
          // Sent after the URIs are stored. A caller that waits for the reply can therefore check
          // shown() right away.
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr,
        nullptr,
        {}};
    if (connection != nullptr) {
      // The object is registered before the name is requested, so whoever sees the name on the bus
      // also finds the object behind it.
      g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1",
                                        node->interfaces[0], &vtable, this, nullptr, nullptr);
      // The request is answered through the main loop, so neither callback runs before
      // g_main_loop_run() below. The second one is called when the name is refused as well as when
      // it is lost later.
      g_bus_own_name_on_connection(
          connection, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
          [](GDBusConnection*, const char*, gpointer self) {
            auto* manager = static_cast<StandInFileManager*>(self);
            std::lock_guard guard(manager->lock_);
            manager->owned_ = true;
            manager->changed_.notify_all();
          },
          [](GDBusConnection*, const char*, gpointer self) {
            auto* manager = static_cast<StandInFileManager*>(self);
            std::lock_guard guard(manager->lock_);
            manager->failed_ = true;
            manager->changed_.notify_all();
          },
          this, nullptr);
      // Stays here, serving calls, until the destructor quits the loop.
      g_main_loop_run(loop_);
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    } else {
      // Without a connection no callback will ever come, so the waiting constructor is released
      // from here.
      std::lock_guard guard(lock_);
      failed_ = true;
      changed_.notify_all();
    }
    g_dbus_node_info_unref(node);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::mutex lock_;
  std::condition_variable changed_;
  bool owned_ = false;
  bool failed_ = false;
  std::vector<std::string> shown_;
};

TEST(FileManager, TheItemIsShownByTheFileManagerOnTheSessionBusAndItsAbsenceIsAFailure) {
  testing::StartedProgram bus(
      {"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"});
  // The daemon prints its address as its first line, so this also waits until the bus is up.
  std::string address = bus.read_line();
  ASSERT_FALSE(address.empty());
  ScopedVariable bus_env("DBUS_SESSION_BUS_ADDRESS", address);
  testing::TempDir folder;
  testing::write_file(folder / "a file.txt", "x");
  auto absent = show_item_in_file_manager((folder / "a file.txt").string(), 2000ms);
  EXPECT_FALSE(absent);
  StandInFileManager manager(address);
  ASSERT_TRUE(manager.ready());
  auto shown = show_item_in_file_manager((folder / "a file.txt").string(), 2000ms);
  ASSERT_TRUE(shown) << shown.error();
  // The path travels as a URI, so the space in "a file.txt" arrives as %20.
  EXPECT_EQ(manager.shown(),
            (std::vector<std::string>{"file://" + folder.path().string() + "/a%20file.txt"}));
}

// Builds a small desktop of its own in a temporary folder: a desktop entry for the recorder
// script, and a mimeapps.list that makes it the default for four types. Each launch then leaves a
// line in the log.
TEST(DefaultApplication, LinksFoldersAndTextGoToTheDesktopsDefaultProgram) {
  testing::TempDir home;
  fs::create_directories(home / "data" / "applications");
  fs::create_directories(home / "config");
  fs::path log = home / "opened.log";
  // Appends its first argument as one line. `>>` matters because every launch is a separate run of
  // the script.
  write_script(home / "recorder", "printf '%s\\n' \"$1\" >> " + quoted(log) + "\n");
  // "%u" passes a single URI or path per start, which is why the script needs to look at "$1"
  // only.
  testing::write_file(
      home / "data" / "applications" / "recorder.desktop",
      "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + (home / "recorder").string() +
          " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;"
          "inode/directory;text/plain;\n");
  testing::write_file(home / "config" / "mimeapps.list",
                      "[Default Applications]\nx-scheme-handler/http=recorder.desktop\n"
                      "x-scheme-handler/https=recorder.desktop\n"
                      "inode/directory=recorder.desktop\ntext/plain=recorder.desktop\n");
  testing::write_file(home / "notes.txt", "text\n");
  ScopedVariable data("XDG_DATA_HOME", (home / "data").string());
  ScopedVariable config("XDG_CONFIG_HOME", (home / "config").string());
  ScopedVariable dirs("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  // GIO tells the session bus about each launch; a private one stands in for the desktop's.
  testing::StartedProgram bus(
      {"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"});
  ScopedVariable bus_env("DBUS_SESSION_BUS_ADDRESS", bus.read_line());

  // One target for each type in mimeapps.list: https, http, a folder and a text file.
  const std::string targets[] = {"https://example.com/a", "http://example.com/",
                                 home.path().string(), (home / "notes.txt").string()};
  for (const std::string& target : targets) {
    auto opened = launch_default_application(target);
    ASSERT_TRUE(opened) << target << ": " << opened.error();
  }
  // A launch returns without waiting for the recorder to write. The log is polled for up to about
  // five seconds (500 times 10 ms) until it has four lines; if they do not come, the checks below
  // fail and show what did arrive.
  for (int i = 0; i < 500; ++i) {
    std::string lines = fs::exists(log) ? testing::read_file(log) : "";
    if (std::ranges::count(lines, '\n') >= 4) break;
    std::this_thread::sleep_for(10ms);
  }
  std::string seen = fs::exists(log) ? testing::read_file(log) : "";
  // GIO hands the recorder a URI or a path, depending on how its launcher passes files.
  for (const std::string& target : targets) {
    bool found = seen.find(target) != std::string::npos ||
                 seen.find("file://" + target) != std::string::npos;
    EXPECT_TRUE(found) << target << " not in: " << seen;
  }
}

}  // namespace
}  // namespace vellumark::platform
