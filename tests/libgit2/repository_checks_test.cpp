/*
 * Checks the rules that decide whether libgit2 may serve a read of a repository, and how a
 * repository is opened. Most rules run through one table: each row changes a freshly committed
 * repository with git or plain file writes, opens the path its setup returns, and runs one check
 * on the handle. The change has to come before the open, so that the check sees it. Separate tests
 * cover discovery, the environment blocker and the user's attributes file.
 */
#include "libgit2/repository_checks.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "libgit2/handles.h"
#include "support/case_names.h"
#include "working_tree/differential_harness.h"
#include "working_tree/status_fixtures.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_ok_printed;
using testing::write_file;

using Check = std::function<Result<void>(git_repository*)>;

// One row of the table. The setup returns a path because the read may open another place than the
// repository it changed, as the linked worktree row does.
struct CheckCase {
  std::string name;
  // Changes the committed repository; returns the path the read opens.
  std::function<fs::path(const fs::path& repository)> setup;
  Check check;
  std::optional<std::string> refusal;  // nothing: the check lets libgit2 serve
};

// GoogleTest finds this by argument type when it prints a parameter; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const CheckCase& test, std::ostream* out) { *out << test.name; }

fs::path unchanged(const fs::path& repository) { return repository; }

std::function<fs::path(const fs::path&)> configured(const std::string& key,
                                                    const std::string& value) {
  // Key and value are captured by copy, since the returned function runs long after the arguments
  // of this call are gone.
  return [key, value](const fs::path& repository) {
    git_ok_printed(repository, {"config", key, value});
    return repository;
  };
}

std::function<fs::path(const fs::path&)> with_file(const std::string& relative) {
  return [relative](const fs::path& repository) {
    // The parent folder may not exist yet, as with "deep/er", and writing a file does not create
    // it.
    fs::create_directories((repository / relative).parent_path());
    write_file(repository / relative, "");
    return repository;
  };
}

Check settings_named_vellumark_refused() {
  return [](git_repository* repository) {
    return libgit2::refuse_settings(
        repository, [](std::string_view name, const char* value) -> std::optional<std::string> {
          if (name != "vellumark.refused") return std::nullopt;
          // libgit2 gives a null value for a key written without "=", and building a string from a
          // null pointer is undefined, so null becomes empty text.
          return "refused " + std::string(value ? value : "");
        });
  };
}

const Check kObjectFormat = libgit2::require_sha1_objects;
// The name is given in lower case although the table writes "extensions.worktreeConfig", since git
// and libgit2 normalize the section and key parts of a name.
const Check kWorktreeConfig = [](git_repository* repository) {
  return libgit2::refuse_setting_present(repository, "extensions.worktreeconfig", "present");
};
const Check kReplacements = [](git_repository* repository) {
  return libgit2::refuse_replacement_objects(repository, "replaced");
};
const Check kRewrittenHistory = [](git_repository* repository) {
  return libgit2::refuse_rewritten_history(repository, "rewritten");
};
const Check kAttributeFiles = [](git_repository* repository) {
  return libgit2::refuse_repository_attribute_files(repository, "attributes");
};
const Check kIndexedAttributes = [](git_repository* repository) -> Result<void> {
  // The local handle owns the index, so the raw pointer passed on the next line stays valid until
  // the check has returned.
  libgit2::Index index = VM_TRY(libgit2::acquire<libgit2::Index>(git_repository_index, repository));
  return libgit2::refuse_indexed_attributes(index.get(), "indexed");
};

std::vector<CheckCase> check_cases() {
  return {
      {"a setting the rule names refuses with the rule's reason",
       configured("vellumark.refused", "yes"), settings_named_vellumark_refused(), "refused yes"},
      {"setting names arrive in lower case whatever the file says",
       configured("Vellumark.Refused", "x"), settings_named_vellumark_refused(), "refused x"},
      {"other settings pass", configured("vellumark.kept", "yes"),
       settings_named_vellumark_refused(), std::nullopt},
      {"no object format is SHA-1", unchanged, kObjectFormat, std::nullopt},
      {"the object format sha1 passes", configured("extensions.objectformat", "sha1"),
       kObjectFormat, std::nullopt},
      {"the object format is compared byte for byte", configured("extensions.objectformat", "SHA1"),
       kObjectFormat, "Unsupported object format"},
      {"a setting refused by presence refuses even when false",
       configured("extensions.worktreeConfig", "false"), kWorktreeConfig, "present"},
      {"an absent setting passes", unchanged, kWorktreeConfig, std::nullopt},
      {"one replace reference refuses",
       [](const fs::path& repository) {
         std::string head = git_ok_printed(repository, {"rev-parse", "HEAD"});
         head.pop_back();
         // The reference is named after an id of forty "1" digits that no object here has. The
         // refusal is expected all the same, so the presence of the reference is enough.
         git_ok_printed(repository, {"update-ref", "refs/replace/" + std::string(40, '1'), head});
         return repository;
       },
       kReplacements, "replaced"},
      {"no replace reference passes", unchanged, kReplacements, std::nullopt},
      {"a shallow file refuses", with_file(".git/shallow"), kRewrittenHistory, "rewritten"},
      {"a grafts file refuses", with_file(".git/info/grafts"), kRewrittenHistory, "rewritten"},
      // git cannot open a dangling shallow link either, so it reads the full history.
      {"a dangling shallow link passes",
       [](const fs::path& repository) {
         // The link target is never created, so the link itself exists but following it finds
         // nothing.
         fs::create_symlink(repository / "nowhere", repository / ".git/shallow");
         return repository;
       },
       kRewrittenHistory, std::nullopt},
      {"info/attributes in the git directory refuses", with_file(".git/info/attributes"),
       kAttributeFiles, "attributes"},
      {"info/attributes of the main repository refuses in a linked worktree",
       [](const fs::path& repository) {
         // The worktree is placed beside the main repository. Its own git directory lies below
         // .git/worktrees, while info/attributes is written to the main .git, so the check has to
         // look in the shared directory as well.
         fs::path linked = repository.parent_path() / "linked";
         git_ok_printed(repository, {"worktree", "add", "-q", "-b", "side", linked.string()});
         write_file(repository / ".git/info/attributes", "");
         return linked;
       },
       kAttributeFiles, "attributes"},
      {"an attributes file only in the working tree is not a repository file",
       with_file(".gitattributes"), kAttributeFiles, std::nullopt},
      {"a staged .gitattributes in a subfolder refuses",
       [](const fs::path& repository) {
         with_file("deep/er/.gitattributes")(repository);
         // Adding the folder puts the file in the index, which is what this check reads; the same
         // file left unstaged would not be seen there.
         git_ok_printed(repository, {"add", "deep"});
         return repository;
       },
       kIndexedAttributes, "indexed"},
      {"a staged file that only ends in .gitattributes passes",
       [](const fs::path& repository) {
         // The whole last component must match: "notes.gitattributes" ends in the right letters
         // but is an ordinary file name.
         with_file("notes.gitattributes")(repository);
         git_ok_printed(repository, {"add", "notes.gitattributes"});
         return repository;
       },
       kIndexedAttributes, std::nullopt},
  };
}

class RepositoryChecks : public ::testing::TestWithParam<CheckCase> {
 protected:
  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
};

TEST_P(RepositoryChecks, RefuseExactlyWhatTheirReadCannotServe) {
  const CheckCase& test = GetParam();
  fs::path repository = testing::committed_repository(root_.path(), {{"a.txt", "a\n"}});
  fs::path opened_path = test.setup(repository);
  // A fatal assertion in a helper ends only that helper. This stops the test when setup has
  // recorded a failure, instead of checking a half-prepared repository.
  ASSERT_FALSE(HasFailure());
  auto opened = libgit2::open_repository_for_read(opened_path);
  ASSERT_TRUE(opened) << opened.error().payload();
  Result<void> checked = test.check(opened->get());
  // A refusal has to match in kind and in exact text, so a check that fails for another reason,
  // such as a libgit2 error, does not pass as the expected one.
  if (test.refusal) {
    ASSERT_FALSE(checked) << "expected the refusal " << *test.refusal;
    EXPECT_EQ(checked.error().kind(), AppErrorKind::GitFailed);
    EXPECT_EQ(checked.error().payload(), *test.refusal);
  } else {
    EXPECT_TRUE(checked) << checked.error().payload();
  }
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, while the rows are
// named with whole phrases, so the names are converted first.
INSTANTIATE_TEST_SUITE_P(Cases, RepositoryChecks, ::testing::ValuesIn(check_cases()),
                         [](const auto& info) { return testing::case_name(info.param.name); });

// A plain key has "diff" as its section and no subsection: "diff.renames" counts,
// "diff.mine.textconv" has the driver "mine" in between, and "difftool.prompt" merely begins with
// the same letters.
TEST(PlainDiffSetting, OnlyKeysOfTheDiffSectionItself) {
  EXPECT_TRUE(libgit2::is_plain_diff_setting("diff.renames"));
  EXPECT_TRUE(libgit2::is_plain_diff_setting("diff.algorithm"));
  EXPECT_FALSE(libgit2::is_plain_diff_setting("diff.mine.textconv"));
  EXPECT_FALSE(libgit2::is_plain_diff_setting("difftool.prompt"));
  EXPECT_FALSE(libgit2::is_plain_diff_setting("status.renames"));
}

class RepositoryOpening : public ::testing::Test {
 protected:
  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
};

TEST_F(RepositoryOpening, DiscoversUpwardAndRefusesWhatIsNoRepository) {
  fs::path repository = testing::committed_repository(root_.path(), {{"sub/a.txt", "a\n"}});
  auto from_subfolder = libgit2::open_repository(repository / "sub");
  ASSERT_TRUE(from_subfolder) << from_subfolder.error().payload();
  // libgit2 returns the working directory with a trailing slash, and the temporary folder may be
  // reached through a link, so both sides are made canonical before they are compared.
  EXPECT_EQ(fs::canonical(git_repository_workdir(from_subfolder->get())),
            fs::canonical(repository));

  // Discovery climbs through the parents, so this folder must not lie inside the repository made
  // above, or that one would be found.
  fs::path plain = root_.path() / "plain";
  fs::create_directories(plain);
  auto nothing = libgit2::open_repository(plain);
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().kind(), AppErrorKind::GitFailed);
  EXPECT_FALSE(nothing.error().payload().empty()) << "the refusal carries libgit2's message";
}

TEST_F(RepositoryOpening, TheReadBlockerComesBeforeAnyOpen) {
  fs::path repository = testing::committed_repository(root_.path(), {{"a.txt", "a\n"}});
  // The repository itself is valid and could be opened, so the error below can come only from the
  // environment.
  testing::ScopedVariable git_dir("GIT_DIR", (root_.path() / "elsewhere").string());
  auto opened = libgit2::open_repository_for_read(repository);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().payload(), "Prototype unavailable with GIT_DIR; use the Git CLI");
}

TEST_F(RepositoryOpening, TheUserAttributesFileRefusesOnlyWhereItExists) {
  fs::path file = root_.path() / "git/attributes";
  fs::create_directories(file.parent_path());
  // Success is expected both without a path and with a path whose file is missing. The parent
  // folder already exists, so only the write below changes the answer.
  EXPECT_TRUE(libgit2::refuse_user_attribute_file(std::nullopt, "user"));
  EXPECT_TRUE(libgit2::refuse_user_attribute_file(file, "user"));
  write_file(file, "* -diff\n");
  auto refused = libgit2::refuse_user_attribute_file(file, "user");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().payload(), "user");
}

}  // namespace
}  // namespace vellumark
