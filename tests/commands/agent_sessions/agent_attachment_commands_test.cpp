/*
 * Calls the attachment and local command handlers by name with JSON text, as the interface does,
 * and compares the JSON text or error message that comes back. The fixture points the cache and
 * home variables into a temporary folder, so saved files land there and the command list is built
 * from an empty home. Expected replies are built as ordered JSON, because the order of the keys is
 * part of the comparison.
 */
#include <unistd.h>

#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commands/agent_sessions/agent_attachment_commands.h"
#include "commands/agent_sessions/local_agent_command_commands.h"
#include "commands/handler_call_support.h"
#include "git_command/git_test_support.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// The replies as the interface receives them, with the cache and home folders of the test.
class AgentAttachmentCommands : public ::testing::Test {
 protected:
  // Saved images are expected here, below the folder that XDG_CACHE_HOME names during the test.
  fs::path folder() const {
    return temp_.path() / "cache" / "com.vellumark.desktop" / "agent-attachments";
  }
  CommandOutcome call(std::string_view name, const std::string& arguments) const {
    return testing::call_handler(agent_attachment_commands(), name, arguments);
  }

  // Must stay the first member: the two variables below are built from its path, and members are
  // destroyed in reverse, so the folder outlives them.
  testing::TempDir temp_;
  testing::ScopedEnvironment cache_env_{"XDG_CACHE_HOME", (temp_.path() / "cache").string()};
  testing::ScopedEnvironment home_env_{"HOME", (temp_.path() / "home").string()};
};

TEST_F(AgentAttachmentCommands, AnImageIsSavedAndReadBackAsListsOfNumbers) {
  // The bytes include 0 and 255, the two ends of the range a list entry may have.
  auto saved =
      call("save_agent_clipboard_image", R"({"bytes":[137,80,0,255],"mimeType":"image/png"})");
  ASSERT_TRUE(saved) << saved.error();
  // The reply is a JSON string, so it is parsed to get the path without quotes and escapes.
  std::string path = nlohmann::json::parse(*saved).get<std::string>();
  EXPECT_EQ(fs::path(path).parent_path(), folder());
  // The file name ends in the id of the running process: process 4321 gives "-4321.png".
  EXPECT_TRUE(path.ends_with(fmt::format("-{}.png", ::getpid()))) << path;

  nlohmann::json request = {{"path", path}};
  EXPECT_EQ(call("read_agent_clipboard_image", request.dump()),
            CommandOutcome(
                nlohmann::ordered_json({{"path", path},
                                        {"bytes", nlohmann::ordered_json::array({137, 80, 0, 255})},
                                        {"mimeType", "image/png"}})
                    .dump()));
  // Cleaning up right after the save answers 0, although an image has just been written.
  EXPECT_EQ(call("cleanup_agent_clipboard_images", "{}"), CommandOutcome("0"));
}

TEST_F(AgentAttachmentCommands, AByteAbove255IsRefusedBeforeTheWork) {
  // 256 is the first value that does not fit a byte. The error names the argument and the command,
  // and the check on the folder shows that nothing was created.
  auto saved = call("save_agent_clipboard_image", R"({"bytes":[256],"mimeType":"image/png"})");
  ASSERT_FALSE(saved);
  EXPECT_TRUE(
      saved.error().starts_with("invalid args `bytes` for command `save_agent_clipboard_image`"))
      << saved.error();
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(AgentAttachmentCommands, DroppedFilesAnswerOneRecordEach) {
  fs::create_directories(temp_.path() / "drops");
  testing::write_file(temp_.path() / "drops" / "a.gif", "G");
  testing::write_file(temp_.path() / "drops" / "b.txt", "B");
  nlohmann::json request = {
      {"paths", nlohmann::json::array({(temp_.path() / "drops" / "a.gif").string(),
                                       (temp_.path() / "drops" / "b.txt").string()})}};
  auto dropped = call("save_agent_dropped_attachments", request.dump());
  ASSERT_TRUE(dropped) << dropped.error();
  auto records = nlohmann::ordered_json::parse(*dropped);
  ASSERT_EQ(records.size(), 2u);
  // The saved paths are taken from the reply and put into the expected text, so the comparison
  // covers the other fields and the key order. The ending of the second path is checked separately
  // below.
  std::string image_path = records[0]["path"];
  std::string file_path = records[1]["path"];
  // Only the image carries its content and type: "G" is byte 71. For the text file both fields are
  // present but null, and the records keep the order of the dropped paths.
  EXPECT_EQ(records.dump(),
            nlohmann::ordered_json::array({{{"kind", "image"},
                                            {"name", "a.gif"},
                                            {"path", image_path},
                                            {"bytes", nlohmann::ordered_json::array({71})},
                                            {"mimeType", "image/gif"}},
                                           {{"kind", "file"},
                                            {"name", "b.txt"},
                                            {"path", file_path},
                                            {"bytes", nullptr},
                                            {"mimeType", nullptr}}})
                .dump());
  EXPECT_TRUE(file_path.ends_with("-b.txt")) << file_path;
}

TEST_F(AgentAttachmentCommands, FailuresAreOneMessageAndTheClipboardIsNeverRead) {
  // A slash in the file name is refused, so a name cannot lead into another folder.
  EXPECT_EQ(
      call("save_agent_file_attachment", R"({"fileName":"a/b.md","bytes":[1],"mimeType":""})"),
      CommandOutcome(std::unexpected(std::string("Attached file name is invalid"))));
  // An empty list falls below the lower limit of one file.
  EXPECT_EQ(call("save_agent_dropped_attachments", R"({"paths":[]})"),
            CommandOutcome(std::unexpected(std::string("Drop between 1 and 20 files at a time"))));
  // Here the answer is a successful null and not an error.
  EXPECT_EQ(call("attach_agent_clipboard_image", "{}"), CommandOutcome("null"));
}

TEST_F(AgentAttachmentCommands, ClaudeInAnEmptyHomeHasItsTwoBuiltIns) {
  // The working folder lies inside the test's home and both are otherwise empty, so what is listed
  // can only be built in.
  fs::create_directories(temp_.path() / "home" / "repo");
  nlohmann::json request = {{"provider", "claude"},
                            {"cwd", (temp_.path() / "home" / "repo").string()}};
  EXPECT_EQ(
      testing::call_handler(local_agent_command_commands(), "list_local_agent_commands",
                            request.dump()),
      CommandOutcome(
          R"([{"name":"plugin","path":"","description":"Manage Claude plugin marketplaces and installed plugins","kind":"command"},)"
          R"({"name":"reload-plugins","path":"","description":"Reload installed plugins, skills, and commands","kind":"command"}])"));
  // Only the provider changes. The same folder then gives an empty list, so the two built-ins
  // belong to claude alone.
  request["provider"] = "codex";
  EXPECT_EQ(testing::call_handler(local_agent_command_commands(), "list_local_agent_commands",
                                  request.dump()),
            CommandOutcome("[]"));
}

}  // namespace
}  // namespace vellumark
