/*
 * Compares two roads to the changed files and note of a commit: one through libgit2, one through
 * the git program. Each table row builds a repository and may name the text with which the library
 * road declines it; rows without such a text are those where both answers must be equal. Both
 * roads resolve HEAD in the same way and encode their answer as JSON, so equality means equal
 * text. Group-writable file modes have a table and a test of their own, as Git cannot be made to
 * commit them in the usual way.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "history/inspection/commit_files_and_notes.h"
#include "history/inspection/commit_resolution.h"
#include "history/inspection/inspection_records.h"
#include "repository/repository_test_support.h"
#include "support/temp_dir.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::DifferentialRow;
using testing::RoadAnswer;

// Writes the file list and the note into one string, so a single comparison covers both, including
// the order of the files. An absent note becomes null.
std::string encode(const CommitFilesAndNote& answer) {
  records::JsonWriter writer;
  writer.begin_object();
  writer.key("files");
  writer.begin_array();
  for (const ChangedFile& file : answer.files) write_changed_file(writer, file);
  writer.end_array();
  writer.key("note");
  writer.optional_string(answer.note);
  writer.end_object();
  // finish() is called on an rvalue, so the writer must not be used after this.
  return std::move(writer).finish().value();
}

// HEAD against its first parent, with the note.
template <class Read>
RoadAnswer road(const fs::path& repository, Read read) {
  // Commit and parent are looked up here, before the roads part, so a difference between the
  // answers cannot come from a different choice of commit.
  auto commit = read_commit_and_parents(repository, "HEAD");
  if (!commit) return std::unexpected(commit.error().text());
  std::optional<std::string> parent;
  // For a root commit the parent stays empty, which asks for the files of the commit itself.
  if (!commit->parents.empty()) parent = commit->parents.front();
  return read(repository, commit->id, parent);
}

RoadAnswer library_road(const fs::path& repository) {
  return road(repository,
              [](const fs::path& repo, const std::string& id,
                 const std::optional<std::string>& parent) -> RoadAnswer {
                auto answer = read_commit_files_and_notes_library(repo, id, parent, true);
                // payload() is the bare reason without the prefix that text() puts in front, and
                // the reasons in the tables are written in that form.
                if (!answer) return std::unexpected(answer.error().payload());
                return encode(*answer);
              });
}

RoadAnswer git_road(const fs::path& repository) {
  return road(repository,
              [](const fs::path& repo, const std::string& id,
                 const std::optional<std::string>& parent) -> RoadAnswer {
                auto answer = read_commit_files_and_notes_with_git(repo, id, parent, true);
                if (!answer) return std::unexpected(answer.error().text());
                return encode(*answer);
              });
}

// Returns void because ASSERT_EQ needs it. A failed command leaves only this helper; the calling
// step continues.
void differential_git(const fs::path& repo, const std::vector<std::string>& arguments) {
  testing::ProgramResult result = testing::git_in(repo, arguments);
  ASSERT_EQ(result.exit_status, 0) << result.err;
}

// Creates the directories first, so names such as "dir/nested/deep.txt" can be written directly.
void write(const fs::path& repo, const std::string& name, const std::string& bytes) {
  fs::create_directories((repo / name).parent_path());
  testing::write_file(repo / name, bytes);
}

void differential_commit_all(const fs::path& repo, const std::string& message) {
  differential_git(repo, {"add", "-A"});
  // --allow-empty lets the row without any change still produce a second commit.
  differential_git(repo, {"commit", "-q", "--allow-empty", "-m", message});
}

// The raw id bytes of 40 hex digits.
std::string raw_id_bytes(const std::string& hex) {
  std::string bytes;
  // Two digits make one byte: "64" reads as 100 and is stored as the byte 0x64. The bound i + 1
  // keeps an odd last digit from being read as a pair.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

std::string group_writable_git_out(const fs::path& repo,
                                   const std::vector<std::string>& arguments) {
  testing::ProgramResult result = testing::git_in(repo, arguments);
  // EXPECT and not ASSERT, because the function returns a value. The line feeds at the end are cut
  // off so that a printed id can serve as an argument to the next command.
  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::string out = result.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Commits as an old git wrote them, a file group-writable (100664): its content changed, then
// its mode made 100644 alone. `main` ends at the first or the second.
void group_writable_commits(const fs::path& repo, bool mode_only_last) {
  // Stores the text as a blob and returns its id. The file is only a means to that and is removed
  // once both blobs exist.
  auto blob = [&](const std::string& text) {
    write(repo, "blob.txt", text);
    return group_writable_git_out(repo, {"hash-object", "-w", "blob.txt"});
  };
  // Writes a tree with one entry by hand: mode, blank, name, NUL, then the id as 20 raw bytes and
  // not as 40 digits. Adding a file through the index would record 100644 or 100755, so 100664 has
  // to be put in directly. The NUL is appended as its own string because one inside the literal
  // would cut the text short.
  auto tree = [&](const std::string& mode, const std::string& id) {
    testing::write_file(repo / ".git" / "tree",
                        mode + " group.txt" + std::string(1, '\0') + raw_id_bytes(id));
    return group_writable_git_out(repo, {"hash-object", "-t", "tree", "-w", "--literally",
                                         (repo / ".git" / "tree").string()});
  };
  const std::string first = blob("a\n");
  const std::string second = blob("a\nb\n");
  fs::remove(repo / "blob.txt");
  // commit-tree prints the new id and moves no branch, so HEAD still names the first commit here
  // and each later commit takes the previous id as its parent.
  std::string commit = group_writable_git_out(
      repo, {"commit-tree", "-p", "HEAD", "-m", "group-writable", tree("100664", first)});
  commit = group_writable_git_out(
      repo, {"commit-tree", "-p", commit, "-m", "content", tree("100664", second)});
  // Reuses the tree entry's second blob, so this commit differs from its parent in the mode alone.
  if (mode_only_last)
    commit = group_writable_git_out(
        repo, {"commit-tree", "-p", commit, "-m", "mode", tree("100644", second)});
  // The branch moves once, at the end. The index and the working tree still hold the files of the
  // first commit.
  differential_git(repo, {"update-ref", "refs/heads/main", commit});
}

// A repository with a first commit, then `change` applied and committed.
DifferentialRow row(std::string name, const std::function<void(const fs::path&)>& change,
                    std::optional<std::string> refusal = std::nullopt) {
  // `change` is captured by copy because the builder runs when a test asks for the repository,
  // after row() has returned. A `refusal` left out means that both roads must answer alike.
  return {std::move(name),
          [change](const fs::path& root) {
            fs::path repo = root / "repo";
            fs::create_directories(repo);
            differential_git(repo, {"init", "-q"});
            write(repo, "keep.txt", "1\n2\n3\n");
            write(repo, "dir/nested/deep.txt", "deep\n");
            write(repo, "image.bin", std::string("\0\1\2", 3));
            differential_commit_all(repo, "first");
            change(repo);
            return repo;
          },
          std::move(refusal)};
}

// The table is a local static: it is built on first use, so the test registration below does not
// depend on the order in which globals are set up.
const std::vector<DifferentialRow>& rows() {
  static const std::vector<DifferentialRow> table = {
      {"root_commit",
       [](const fs::path& root) {
         // Builds its own repository, since row() makes a first commit beforehand and HEAD would
         // then have a parent.
         fs::path repo = root / "repo";
         fs::create_directories(repo);
         differential_git(repo, {"init", "-q"});
         write(repo, "b.txt", "b\n");
         write(repo, "a/z.txt", "z\nz\n");
         write(repo, "empty.txt", "");
         write(repo, "blob.bin", std::string("x\0y", 3));
         differential_commit_all(repo, "root");
         return repo;
       },
       std::nullopt},
      row("modifications",
          [](const fs::path& repo) {
            write(repo, "keep.txt", "1\ntwo\n3\n4\n");
            write(repo, "dir/nested/deep.txt", "deeper\nstill\n");
            // One byte differs and the size stays at 3, so the change shows in the content alone.
            write(repo, "image.bin", std::string("\0\1\3", 3));
            differential_commit_all(repo, "edit");
          }),
      row("deletions",
          [](const fs::path& repo) {
            fs::remove(repo / "keep.txt");
            fs::remove(repo / "image.bin");
            differential_commit_all(repo, "delete");
          }),
      row("exact_rename",
          [](const fs::path& repo) {
            fs::create_directories(repo / "moved");
            // The content is untouched, so old and new path share one blob id and can be paired
            // without measuring similarity.
            fs::rename(repo / "keep.txt", repo / "moved/kept.txt");
            differential_commit_all(repo, "move");
          }),
      row("mode_only",
          [](const fs::path& repo) {
            fs::permissions(repo / "keep.txt", fs::perms::owner_exec, fs::perm_options::add);
            differential_commit_all(repo, "mode");
          }),
      row("control_characters_without_nul",
          [](const fs::path& repo) {
            // Git tells binary files by a NUL byte, so these control characters still count as
            // text: one line of 200 bytes and one of two.
            write(repo, "control.txt", std::string(200, '\x01') + "\n\x02\x03\n");
            differential_commit_all(repo, "control");
          }),
      row(
          "path_not_utf8",
          [](const fs::path& repo) {
            // \xe9 is a Latin-1 letter and, standing alone before the dot, not valid UTF-8.
            write(repo, "caf\xe9.txt", "x\n");
            differential_commit_all(repo, "latin-1 name");
          },
          "Non-UTF-8 changed-file path"),
      row(
          "path_beginning_with_a_line_feed",
          [](const fs::path& repo) {
            write(repo, "\nodd.txt", "x\n");
            differential_commit_all(repo, "odd name");
          },
          "Changed-file path begins with a line feed"),
      row("binary_mode_only",
          [](const fs::path& repo) {
            // The file is binary but its content is unchanged; only the executable bit is new.
            fs::permissions(repo / "image.bin", fs::perms::owner_exec, fs::perm_options::add);
            differential_commit_all(repo, "binary mode");
          }),
      row("emptied_and_filled",
          [](const fs::path& repo) {
            // Emptying the file removes its 3 lines. The other file ends without a line feed, and
            // its last piece must still count as a line.
            write(repo, "keep.txt", "");
            write(repo, "dir/nested/deep.txt", "no final line feed");
            differential_commit_all(repo, "empty");
          }),
      row("empty_commit", [](const fs::path& repo) { differential_commit_all(repo, "nothing"); }),
      row("note_and_driver_option",
          [](const fs::path& repo) {
            write(repo, "keep.txt", "changed\n");
            differential_commit_all(repo, "noted");
            // The note is attached after the commit, so that HEAD is the commit being read. Its
            // blank lines and indentation test that both roads clean up a note alike.
            differential_git(repo, {"notes", "add", "-m", "\n  the note \n\n", "HEAD"});
            // The driver is configured but no attributes file assigns it to a path, so it takes no
            // effect and the library road still has to answer.
            differential_git(repo, {"config", "diff.tool-driver.textconv", "cat"});
          }),
      row(
          "addition_beside_modification",
          [](const fs::path& repo) {
            // No file is deleted here; a new file beside a modified one is already enough for the
            // library road to decline.
            write(repo, "keep.txt", "changed\n");
            write(repo, "new.txt", "new\n");
            differential_commit_all(repo, "mixed");
          },
          "Possible inexact renames require CLI"),
      row(
          "rename_with_edits",
          [](const fs::path& repo) {
            // Three of the four lines match the deleted file, so the pair is similar but does not
            // share a blob id.
            fs::remove(repo / "keep.txt");
            write(repo, "renamed.txt", "1\n2\n3\n4\n");
            differential_commit_all(repo, "move and edit");
          },
          "Inexact renames require CLI"),
      row(
          "ambiguous_pairing",
          [](const fs::path& repo) {
            // Both files need to be in the parent commit with equal content. When both go and one
            // equal file arrives, either could be its source.
            write(repo, "twin.txt", "1\n2\n3\n");
            differential_commit_all(repo, "twin");
            fs::remove(repo / "keep.txt");
            fs::remove(repo / "twin.txt");
            write(repo, "third.txt", "1\n2\n3\n");
            differential_commit_all(repo, "pair");
          },
          "Ambiguous rename pairing requires CLI"),
      row(
          "type_change",
          [](const fs::path& repo) {
            fs::remove(repo / "keep.txt");
            // The path stays while a regular file becomes a symbolic link, so the entry changes
            // its type and not just its content.
            fs::create_symlink("dir", repo / "keep.txt");
            differential_commit_all(repo, "link");
          },
          "Type changes require CLI"),
      row(
          "submodule_update",
          [](const fs::path& repo) {
            // --cacheinfo puts the submodule entry straight into the index. The commits it names
            // need not exist here.
            differential_git(repo, {"update-index", "--add", "--cacheinfo",
                                    "160000,1111111111111111111111111111111111111111,module"});
            // Commits the index as it is; "add -A" would see no module directory and drop the
            // entry again. The second commit then moves the submodule, so HEAD and its parent both
            // have it.
            differential_git(repo, {"commit", "-q", "-m", "module"});
            differential_git(repo, {"update-index", "--cacheinfo",
                                    "160000,2222222222222222222222222222222222222222,module"});
            differential_git(repo, {"commit", "-q", "-m", "module moved"});
          },
          "Submodules require CLI"),
      row(
          "attributes_in_working_tree",
          [](const fs::path& repo) {
            write(repo, "dir/nested/deep.txt", "changed\n");
            differential_commit_all(repo, "edit");
            // Written after the commit and never added, so the attributes exist in the working
            // tree alone, in a directory above the changed file.
            write(repo, "dir/.gitattributes", "*.txt -diff\n");
          },
          "Attributes files require CLI"),
      row(
          "attributes_in_the_parent_tree",
          [](const fs::path& repo) {
            write(repo, "dir/.gitattributes", "*.txt -diff\n");
            differential_commit_all(repo, "attributes");
            // The file goes before the second commit: neither HEAD nor the working tree has it any
            // more, and it is left in the parent's tree alone.
            fs::remove(repo / "dir/.gitattributes");
            write(repo, "dir/nested/deep.txt", "changed\n");
            differential_git(repo, {"add", "-A"});
            differential_git(repo, {"commit", "-q", "-m", "drop attributes"});
          },
          "Attributes files require CLI"),
      row(
          "attributes_in_the_index",
          [](const fs::path& repo) {
            write(repo, "keep.txt", "changed\n");
            differential_commit_all(repo, "edit");
            // This directory does not lead to the changed keep.txt. Being staged is enough for the
            // library road to decline.
            write(repo, "other/.gitattributes", "*.bin binary\n");
            differential_git(repo, {"add", "other/.gitattributes"});
          },
          "Indexed attributes require CLI"),
      row(
          "repository_attributes_file",
          [](const fs::path& repo) {
            write(repo, "keep.txt", "changed\n");
            differential_commit_all(repo, "edit");
            // This file applies to the whole repository without being part of a tree or of the
            // index.
            write(repo, ".git/info/attributes", "* -diff\n");
          },
          "Custom attributes require CLI"),
      row(
          "replacement_reference",
          [](const fs::path& repo) {
            write(repo, "keep.txt", "changed\n");
            differential_commit_all(repo, "edit");
            // The replaced id belongs to no object of this repository; a reference under
            // refs/replace is enough.
            differential_git(
                repo,
                {"update-ref", "refs/replace/0000000000000000000000000000000000000001", "HEAD"});
          },
          "Replacement objects require CLI"),
      row(
          "shallow_repository",
          [](const fs::path& repo) {
            write(repo, "keep.txt", "changed\n");
            differential_commit_all(repo, "edit");
            // The file is empty and cuts off no history, yet its presence makes the library road
            // decline.
            write(repo, ".git/shallow", "");
          },
          "Shallow or grafted history requires CLI"),
      row(
          "rename_configuration",
          [](const fs::path& repo) {
            write(repo, "keep.txt", "changed\n");
            differential_commit_all(repo, "edit");
            differential_git(repo, {"config", "diff.renames", "copies"});
          },
          "Configuration diff.renames requires CLI"),
      row(
          "notes_configuration",
          [](const fs::path& repo) {
            write(repo, "keep.txt", "changed\n");
            differential_commit_all(repo, "edit");
            // The refusal spells the key in lower case, the form in which Git reports the name of
            // a variable.
            differential_git(repo, {"config", "notes.displayRef", "refs/notes/other"});
          },
          "Configuration notes.displayref requires CLI"),
  };
  return table;
}

// git reads a group-writable mode as 100644, and a change from it to 100644 alone as none:
// libgit2 reads both otherwise, so its road leaves them to git.
const std::vector<DifferentialRow>& group_writable_rows() {
  static const std::vector<DifferentialRow> table = {
      row(
          "group_writable_content_change",
          [](const fs::path& repo) { group_writable_commits(repo, false); },
          "Group-writable file modes require CLI"),
      row(
          "group_writable_made_regular",
          [](const fs::path& repo) { group_writable_commits(repo, true); },
          "Group-writable file modes require CLI"),
  };
  return table;
}

// Pins down Git's side first: the reason to decline these rows holds only as long as Git prints
// the modes this way.
TEST(GroupWritableModes, AreWhatGitPrints) {
  testing::IsolatedGitEnvironment environment;
  testing::TempDir root;
  // Rows are taken by position, 0 for the changed content and 1 for the changed mode, so the order
  // of that table must stay.
  const fs::path repo = group_writable_rows()[0].build(root.path());
  RoadAnswer content = git_road(repo);
  ASSERT_TRUE(content) << content.error();
  // The tree holds 100664 on both sides, but Git's own listing shows 100644 twice, and the road
  // through Git must repeat that.
  const std::string raw = group_writable_git_out(repo, {"diff", "--raw", "HEAD~1", "HEAD"});
  EXPECT_NE(raw.find(":100644 100644 "), std::string::npos) << raw;
  EXPECT_NE(content->find(R"("oldMode":"100644","newMode":"100644")"), std::string::npos)
      << *content;

  testing::TempDir other;
  const fs::path regular = group_writable_rows()[1].build(other.path());
  RoadAnswer mode_only = git_road(regular);
  ASSERT_TRUE(mode_only) << mode_only.error();
  // The trees do differ, in 100664 against 100644, but after Git's reading nothing is left to
  // list.
  EXPECT_EQ(group_writable_git_out(regular, {"diff", "--raw", "HEAD~1", "HEAD"}), "");
  EXPECT_EQ(*mode_only, R"({"files":[],"note":null})");
}

class GroupWritableDifferential : public ::testing::TestWithParam<DifferentialRow> {
 protected:
  // Declared before root_, so the isolated environment is in place before the directory is made
  // and is torn down after it.
  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
};

TEST_P(GroupWritableDifferential, LibraryLeavesThemToGit) {
  testing::check_differential_row(GetParam(), root_.path(), library_road, git_road);
}

INSTANTIATE_TEST_SUITE_P(Rows, GroupWritableDifferential,
                         ::testing::ValuesIn(group_writable_rows()),
                         [](const auto& info) { return info.param.name; });

class CommitFilesDifferential : public ::testing::TestWithParam<DifferentialRow> {
 protected:
  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
};

TEST_P(CommitFilesDifferential, BothRoadsAgreeOrLibgit2NamesWhyNot) {
  // Each row gets a fresh root, so a builder may use the fixed name "repo" and leave its settings
  // behind.
  testing::check_differential_row(GetParam(), root_.path(), library_road, git_road);
}

// A new row in rows() becomes a test of its own without any change here.
INSTANTIATE_TEST_SUITE_P(Rows, CommitFilesDifferential, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumark
