#include "app/launch_handoff.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

struct Heard {
  std::mutex lock;
  std::vector<std::string> launches;
  std::vector<std::string> taken() {
    std::lock_guard guard(lock);
    return launches;
  }
};

std::unique_ptr<LaunchListener> listening(const std::filesystem::path& socket, Heard& heard) {
  return listen_for_launches(socket, [&heard](const std::string& text) {
    std::lock_guard guard(heard.lock);
    heard.launches.push_back(text);
  });
}

TEST(LaunchHandoff, ALaterLaunchHandsItsPathToTheListeningWindowOnly) {
  testing::TempDir place;
  const std::filesystem::path socket = place.path() / "w.launch";
  // Nobody listens yet: the launch opens a window of its own.
  EXPECT_FALSE(hand_launch_to_running_window(socket, "/repo"));

  Heard heard;
  auto listener = listening(socket, heard);
  ASSERT_NE(listener, nullptr);
  EXPECT_TRUE(hand_launch_to_running_window(socket, "/repo/with space"));
  EXPECT_TRUE(hand_launch_to_running_window(socket, ""));
  // A path cannot hold a line break; such a text is never sent.
  EXPECT_FALSE(hand_launch_to_running_window(socket, "/a\n/b"));
  EXPECT_EQ(heard.taken(), (std::vector<std::string>{"/repo/with space", ""}));

  // A second window on the same socket does not listen: the first one does.
  Heard other;
  EXPECT_EQ(listening(socket, other), nullptr);
  listener.reset();
  EXPECT_FALSE(std::filesystem::exists(socket));
  EXPECT_FALSE(hand_launch_to_running_window(socket, "/repo"));
}

TEST(LaunchHandoff, ASocketNoWindowAnswersOnAnyMoreIsTakenOver) {
  testing::TempDir place;
  const std::filesystem::path socket = place.path() / "stale.launch";
  // What a window killed outright leaves: the socket file, bound by nobody.
  {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
  }
  ASSERT_TRUE(std::filesystem::exists(socket));
  EXPECT_FALSE(hand_launch_to_running_window(socket, "/repo"));
  Heard heard;
  auto listener = listening(socket, heard);
  ASSERT_NE(listener, nullptr);
  EXPECT_TRUE(hand_launch_to_running_window(socket, "/repo"));
  EXPECT_EQ(heard.taken(), (std::vector<std::string>{"/repo"}));
}

// What a peer sends other than one whole line is not a launch; the window goes on listening.
TEST(LaunchHandoff, APeerThatSendsNoWholeLineIsNotTaken) {
  testing::TempDir place;
  const std::filesystem::path socket = place.path() / "w.launch";
  Heard heard;
  auto listener = listening(socket, heard);
  ASSERT_NE(listener, nullptr);
  const std::string too_long = "/" + std::string(std::size_t{70} * 1024, 'a') + "\n";
  for (const std::string& sent :
       {std::string("/cut/off"), std::string("/a\0b\n", 5), std::string(), too_long}) {
    SCOPED_TRACE(sent.substr(0, 16));
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // The window may stop reading a text too long before it is all sent.
    (void)!send(fd, sent.data(), sent.size(), MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    // No answer: the window closes the connection without one.
    char answer[3];
    EXPECT_LE(read(fd, answer, sizeof(answer)), 0);
    close(fd);
  }
  EXPECT_TRUE(hand_launch_to_running_window(socket, "/repo"));
  EXPECT_EQ(heard.taken(), (std::vector<std::string>{"/repo"}));
}

TEST(LaunchHandoff, EachDataFolderAndDisplayHasASocketOfItsOwn) {
  {
    testing::ScopedVariable display("DISPLAY", ":91");
    const std::filesystem::path one = launch_socket_path("/data/one");
    EXPECT_EQ(one, launch_socket_path("/data/one/"));
    EXPECT_NE(one, launch_socket_path("/data/two"));
    display.set(":92");
    EXPECT_NE(one, launch_socket_path("/data/one"));
  }
  // The launch path goes over absolute, as the window's own working folder may differ.
  EXPECT_EQ(handed_launch_text(std::nullopt), "");
  EXPECT_EQ(handed_launch_text(std::filesystem::path("/a/./b/")), "/a/b/");
  EXPECT_TRUE(
      std::filesystem::path(handed_launch_text(std::filesystem::path("rel"))).is_absolute());
}

}  // namespace
}  // namespace vellumark
