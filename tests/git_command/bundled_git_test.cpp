#include <gtest/gtest.h>

#include "git_command/bundled_git.h"
#include "git_command/git_executable.h"
#include "git_test_support.h"

namespace vellumark {
namespace {

using Status = BundleState::Status;
using testing::TempDir;
using testing::write_file;

EnvironmentLookup no_variables() {
  return [](std::string_view) { return std::optional<std::string>(); };
}

std::string pin() { return bundled_git_manifest_pin("linux-x64").value(); }

void write_complete_bundle(const std::filesystem::path& root) {
  for (const char* folder : {"bin", "libexec/git-core", "share/git-core/templates"}) {
    std::filesystem::create_directories(root / folder);
  }
  testing::write_script(root / "bin/git", "exit 0\n");
  testing::write_script(root / "libexec/git-core/git-remote-https", "exit 0\n");
  write_file(
      root / "vellumark-bundle.json",
      R"({"schemaVersion": 1, "target": "linux-x64", "artifactSha256": ")" + pin() + R"("})");
}

// A complete linux-x64 bundle under resources/bundled-git.
class BundledGitLayout : public ::testing::Test {
 protected:
  void SetUp() override { write_complete_bundle(root()); }
  std::filesystem::path resources() const { return dir_.path(); }
  std::filesystem::path root() const { return dir_ / "bundled-git"; }
  void write_metadata(const std::string& text) {
    write_file(root() / "vellumark-bundle.json", text);
  }
  BundleState inspect() { return inspect_bundled_git(resources(), no_variables()); }

  TempDir dir_;
};

TEST_F(BundledGitLayout, ACompleteBundleIsUsable) {
  BundleState state = inspect();
  ASSERT_EQ(state.status, Status::Usable) << state.message;
  std::string root_text = std::filesystem::canonical(root()).string();
  EXPECT_EQ(state.git->root, root_text);
  EXPECT_EQ(state.git->git_executable, root_text + "/bin/git");
  EXPECT_EQ(state.git->exec_path, root_text + "/libexec/git-core");
  EXPECT_EQ(state.git->template_dir, root_text + "/share/git-core/templates");
  EXPECT_EQ(state.git->bin_folders, std::vector<std::string>{root_text + "/bin"});
  // The locator then takes the bundle's git and never searches the PATH.
  EXPECT_EQ(locate_git_executable_in(no_variables(), state, "/usr/bin"), state.git->git_executable);
}

TEST_F(BundledGitLayout, MetadataChecks) {
  const std::string mismatch = "Bundled Git target or artifact pin does not match this application";
  const std::string invalid = "Invalid bundled Git metadata";
  std::string upper = pin();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string metadata;
    std::string message;
  };
  const Case cases[] = {
      {R"({"schemaVersion": "1", "target": "linux-x64", "artifactSha256": ")" + pin() + R"("})",
       invalid},
      {R"({"schemaVersion": 2, "target": "linux-x64", "artifactSha256": ")" + pin() + R"("})",
       mismatch},
      {R"({"schemaVersion": 1, "target": "windows-x64", "artifactSha256": ")" + pin() + R"("})",
       mismatch},
      {R"({"schemaVersion": 1, "target": "linux-x64", "artifactSha256": ")" + upper + R"("})",
       mismatch},
      {R"({"schemaVersion": 1, "target": "linux-x64"})", invalid},
      {R"({"schemaVersion": 1, "schemaVersion": 1, "target": "linux-x64", "artifactSha256": ")" +
           pin() + R"("})",
       invalid},
      {R"([1, "linux-x64", ")" + pin() + R"("])", ""},
      {"{", invalid},
      {"\xff", "Bundled Git metadata is missing"},
  };
  for (const Case& c : cases) {
    write_metadata(c.metadata);
    BundleState state = inspect();
    if (c.message.empty()) {
      EXPECT_EQ(state.status, Status::Usable) << c.metadata << state.message;
    } else {
      EXPECT_EQ(state.status, Status::Failed) << c.metadata;
      EXPECT_EQ(state.message, c.message) << c.metadata;
    }
  }
  std::filesystem::remove(root() / "vellumark-bundle.json");
  EXPECT_EQ(inspect().message, "Bundled Git metadata is missing");
}

TEST(BundledGit, ComponentChecks) {
  struct Case {
    std::function<void(const std::filesystem::path&)> damage;
    std::string message;
  };
  const Case cases[] = {
      {[](const auto& root) {
         std::filesystem::remove(root / "bin/git");
         std::filesystem::create_directories(root / "bin/git");
       },
       "Invalid bundled Git component bin/git"},
      {[](const auto& root) {
         std::filesystem::remove(root / "libexec/git-core/git-remote-https");
       },
       "Bundled Git is missing libexec/git-core/git-remote-https; select a custom/system Git in "
       "Tools or reinstall"},
      {[](const auto& root) {
         std::filesystem::remove_all(root / "share/git-core/templates");
         std::filesystem::create_directory_symlink("/tmp", root / "share/git-core/templates");
       },
       "Invalid bundled Git component share/git-core/templates"},
  };
  for (const Case& c : cases) {
    TempDir resources;
    write_complete_bundle(resources / "bundled-git");
    c.damage(resources / "bundled-git");
    BundleState state = inspect_bundled_git(resources.path(), no_variables());
    EXPECT_EQ(state.status, Status::Failed);
    EXPECT_EQ(state.message, c.message);
    // A failed bundle is the answer of every git lookup, whatever is on the PATH.
    EXPECT_EQ(locate_git_executable_in(no_variables(), state, "/usr/bin"),
              std::unexpected(c.message));
  }
}

TEST_F(BundledGitLayout, ABundleReachedThroughALinkIsCheckedInsideItsTarget) {
  TempDir elsewhere;
  std::filesystem::path linked = elsewhere / "resources";
  std::filesystem::create_directories(linked);
  std::filesystem::create_directory_symlink(root(), linked / "bundled-git");
  BundleState state = inspect_bundled_git(linked, no_variables());
  ASSERT_EQ(state.status, Status::Usable) << state.message;
  EXPECT_EQ(state.git->root, std::filesystem::canonical(root()).string());
}

TEST(BundledGit, NoBundleFolderMeansTheToolSearchPath) {
  TempDir resources;
  BundleState state = inspect_bundled_git(resources.path(), no_variables());
  EXPECT_EQ(state.status, Status::NoBundle);
  TempDir bin;
  testing::write_script(bin / "git", "exit 0\n");
  EXPECT_EQ(locate_git_executable_in(no_variables(), state, bin.path().string()),
            (bin / "git").string());
  EXPECT_EQ(locate_git_executable_in(no_variables(), state, "/nonexistent"),
            std::unexpected("could not find git on PATH"));

  // A folder named on purpose that is not there is a broken installation.
  auto named = [&](std::string_view name) -> std::optional<std::string> {
    if (name == "VELLUMARK_BUNDLED_GIT_DIR") return (resources / "absent").string();
    return std::nullopt;
  };
  BundleState broken = inspect_bundled_git(resources.path(), named);
  EXPECT_EQ(broken.status, Status::Failed);
  EXPECT_EQ(broken.message,
            "Bundled Git payload is unavailable; select a custom/system Git in Tools or reinstall");

  // A named folder without metadata.
  std::filesystem::create_directories(resources / "absent");
  EXPECT_EQ(inspect_bundled_git(resources.path(), named).message,
            "Bundled Git metadata is missing");
}

TEST(BundledGit, VerbatimPrefixes) {
  struct Case {
    std::string path;
    std::expected<std::string, std::string> result;
  };
  const Case cases[] = {
      {R"(\\?\C:\app\bundled-git)", R"(C:\app\bundled-git)"},
      {R"(\\?\UNC\server\share\app)", R"(\\server\share\app)"},
      {R"(\\?\Volume{1234}\app)", std::unexpected("Unsupported Git device path")},
      {R"(\\?\)", std::unexpected("Unsupported Git device path")},
      {"/opt/vellumark/bundled-git", "/opt/vellumark/bundled-git"},
      {"ab", "ab"},
      {"/opt/\xff", std::unexpected("Git path cannot be represented as UTF-8")},
  };
  for (const Case& c : cases) EXPECT_EQ(strip_verbatim_path_prefix(c.path), c.result) << c.path;
}

TEST(GitExecutable, VellumarkGitIsTakenAsItIs) {
  TempDir folder;
  testing::write_script(folder / "git", "exit 0\n");
  auto environment = [&](std::string value) {
    return [value](std::string_view name) -> std::optional<std::string> {
      if (name == "VELLUMARK_GIT") return value;
      return std::nullopt;
    };
  };
  BundleState failed{Status::Failed, std::nullopt, "Bundled Git metadata is missing"};
  EXPECT_EQ(locate_git_executable_in(environment((folder / "git").string()), failed, ""),
            (folder / "git").string());
  EXPECT_EQ(locate_git_executable_in(environment(folder.path().string()), failed, ""),
            std::unexpected("VELLUMARK_GIT does not point to an executable file: " +
                            folder.path().string()));
  EXPECT_EQ(locate_git_executable_in(environment(""), failed, ""),
            std::unexpected(std::string("VELLUMARK_GIT does not point to an executable file: ")));
}

}  // namespace
}  // namespace vellumark

namespace vellumark {
namespace {

// Once per process: the outcome is kept, a second call changes nothing, and the lookup is
// recorded. Without a bundle folder git still comes from the tool search path.
TEST(BundledGit, ResolvedOncePerProcess) {
  testing::process_diagnostics();
  TempDir resources;
  testing::ScopedEnvironment named("VELLUMARK_BUNDLED_GIT_DIR", std::nullopt);
  std::uint64_t before = tool_configuration_generation();
  resolve_bundled_git(resources.path());
  EXPECT_EQ(tool_configuration_generation(), before + 1);
  EXPECT_EQ(bundled_git_info().status, BundleState::Status::NoBundle);
  EXPECT_NE(testing::process_diagnostics().find(" bundled_git target=linux-x64 available=false\n"),
            std::string::npos);

  TempDir usable;
  write_complete_bundle(usable / "bundled-git");
  resolve_bundled_git(usable.path());
  EXPECT_EQ(bundled_git_info().status, BundleState::Status::NoBundle) << "the first call wins";
  EXPECT_TRUE(locate_git_executable());
}

}  // namespace
}  // namespace vellumark
