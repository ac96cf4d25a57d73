/*
 * Drives real git merges into conflict, then checks the state read for the conflicted path and
 * what one applied choice leaves behind in the worktree, the index and the undo count. The fixture
 * builds the merge with conflict, reads the verdict with query and resolves one region with apply,
 * which gives "ok" or the error text so that tests compare plain strings. The merge must have
 * stopped before query or apply has anything to work on. The last test needs no repository: it
 * rewrites regions in strings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "working_tree/actions/stage_paths.h"
#include "working_tree/actions/working_tree_actions_fixture.h"
#include "working_tree/conflict/resolution/conflict_resolution.h"
#include "working_tree/conflict/resolution/conflict_resolution_steps.h"

namespace vellumark {
namespace {

using contract::ConflictResolutionChoice;
using testing::git_in;
using testing::git_ok;
using testing::outcome;
using testing::read_file;
using Status = ConflictResolutionStatus;

// The helpers are public because the row lambdas below call them through a ConflictResolution
// reference, which protected access would refuse from inside a derived test class.
class ConflictResolution : public testing::WorkingTreeActionsTest {
 public:
  // `file` as `base` on main, then `ours` on main and `theirs` on side (none: deleted), and side
  // merged into main.
  void conflict(const std::string& file, const std::optional<std::string>& base,
                const std::optional<std::string>& ours, const std::optional<std::string>& theirs) {
    // Without a base the file does not exist where the two sides part, so both sides add it and
    // git reports an add/add conflict.
    if (base) commit_file(file, base);
    // The branch is made without switching to it, so the next commit still lands on main and both
    // sides start from the same commit.
    git_ok(repo(), {"branch", "side"});
    commit_file(file, ours);
    git_ok(repo(), {"switch", "-q", "side"});
    commit_file(file, theirs);
    git_ok(repo(), {"switch", "-q", "main"});
    // A conflicted merge exits with a non-zero status. A zero here means the two versions merged
    // by themselves and the rest of the test would have no conflict to look at.
    EXPECT_NE(git_in(repo(), {"merge", "-q", "--no-edit", "side"}).exit_status, 0);
  }
  void commit_file(const std::string& file, const std::optional<std::string>& content) {
    if (content) {
      write(file, *content);
      git_ok(repo(), {"add", "--", file});
    } else {
      // Removing through git takes the file out of the index as well as the worktree, so the
      // deletion is already staged for the commit below.
      git_ok(repo(), {"rm", "-q", "--", file});
    }
    git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", "change " + file});
  }
  // A failed read is recorded as a test failure and gives an empty state, so a caller that indexes
  // conflicts should assert their number first.
  ConflictResolutionState query(const std::string& file) {
    auto state = read_conflict_resolution_state(repo().string(), file);
    EXPECT_TRUE(state) << (state ? "" : state.error().payload());
    return state ? *state : ConflictResolutionState{};
  }
  // The index counts regions from 0. Custom text goes with the Custom choice, and expected is the
  // worktree text the caller was last shown, which lets the call refuse a file that has changed
  // since.
  std::string apply(const std::string& file, std::size_t index, ConflictResolutionChoice choice,
                    std::optional<std::string> custom = std::nullopt,
                    std::optional<std::string> expected = std::nullopt) {
    return outcome(apply_conflict_resolution_work(
        {repo().string(), file, index, choice, std::move(custom), std::move(expected)}));
  }
};

// A side merged by its commit id is named in its marker by that id: the branch whose tip it is
// names it instead.
TEST_F(ConflictResolution, ASideMergedByItsIdIsNamedByTheBranchAtThatCommit) {
  commit_file("f.txt", "base\n");
  git_ok(repo(), {"branch", "side"});
  commit_file("f.txt", "ours\n");
  git_ok(repo(), {"switch", "-q", "side"});
  commit_file("f.txt", "theirs\n");
  std::string side = git_in(repo(), {"rev-parse", "HEAD"}).out;
  // The id is printed with a newline after it, which must go before the id can serve as a merge
  // argument and as the end of the marker searched for below.
  side.erase(side.find_last_not_of('\n') + 1);
  git_ok(repo(), {"switch", "-q", "main"});
  EXPECT_NE(git_in(repo(), {"merge", "-q", "--no-edit", side}).exit_status, 0);
  // Pins the starting point: had git written the branch name into the marker, the label check
  // below would pass without any lookup of the id.
  ASSERT_NE(read_file(repo() / "f.txt").find(">>>>>>> " + side), std::string::npos);

  ConflictResolutionState state = query("f.txt");
  ASSERT_EQ(state.conflicts.size(), 1u);
  EXPECT_EQ(state.conflicts[0].current_label, "main");
  EXPECT_EQ(state.conflicts[0].incoming_label, "side");
}

TEST_F(ConflictResolution, RealMergesAreShownWithTheirSidesAndVerdicts) {
  conflict("f.txt", "top\nbase\nend\n", "top\nours\nend\n", "top\ntheirs\nend\n");
  ConflictResolutionState state = query("f.txt");
  EXPECT_EQ(state.resolution_state, Status::Inline);
  ASSERT_EQ(state.conflicts.size(), 1u);
  const ConflictRegion& region = state.conflicts[0];
  EXPECT_EQ(region.current_label, "main");
  EXPECT_EQ(region.incoming_label, "side");
  EXPECT_EQ(region.current, "ours\n");
  EXPECT_EQ(region.incoming, "theirs\n");
  // Git's default marker style writes no base section, so the region has no base, while the state
  // still carries the whole base version of the file.
  EXPECT_EQ(region.base, std::nullopt);
  // Lines count from 1 and the range includes both outer markers: "top" is 1, the opening marker
  // 2, "ours" 3, the separator 4, "theirs" 5 and the closing marker 6.
  EXPECT_EQ(region.start_line, 2u);
  EXPECT_EQ(region.end_line, 6u);
  EXPECT_EQ(state.current_label, "main");
  EXPECT_EQ(state.base, "top\nbase\nend\n");
  EXPECT_EQ(state.current, "top\nours\nend\n");
  EXPECT_EQ(state.incoming, "top\ntheirs\nend\n");
  EXPECT_EQ(state.worktree, read_file(repo() / "f.txt"));

  // Incoming chosen: the file is the incoming version, and staging it is allowed.
  EXPECT_EQ(apply("f.txt", 0, ConflictResolutionChoice::Incoming, std::nullopt, state.worktree),
            "ok");
  EXPECT_EQ(read_file(repo() / "f.txt"), "top\ntheirs\nend\n");
  EXPECT_EQ(query("f.txt").resolution_state, Status::ReadyToStage);
  EXPECT_EQ(outcome(stage_working_tree_paths_work(repo().string(), {"f.txt"})), "ok");
  // Stage 0 holds a path only once its conflict entries are gone from the index, so this shows
  // that staging settled the conflict.
  EXPECT_EQ(git_in(repo(), {"show", ":0:f.txt"}).out, "top\ntheirs\nend\n");
  EXPECT_EQ(undo_count(), 2u);  // the resolution's, which cannot be undone, and the stage's
}

TEST_F(ConflictResolution, EachKindOfConflictGetsItsVerdict) {
  struct Row {
    const char* name;
    std::function<void(ConflictResolution&)> make;
    const char* file;
    Status status;
    std::size_t regions;
  };
  const std::vector<Row> rows = {
      {"diff3",
       [](ConflictResolution& t) {
         // The style must be set before the merge, because git writes the base section into the
         // file as it merges.
         git_ok(t.repo(), {"config", "merge.conflictStyle", "diff3"});
         t.conflict("f.txt", "base\n", "ours\n", "theirs\n");
       },
       "f.txt", Status::Inline, 1},
      {"incoming deleted",
       [](ConflictResolution& t) { t.conflict("f.txt", "base\n", "ours\n", std::nullopt); },
       "f.txt", Status::ChooseCurrentOrRemove, 0},
      {"current deleted",
       [](ConflictResolution& t) { t.conflict("f.txt", "base\n", std::nullopt, "theirs\n"); },
       "f.txt", Status::ChooseIncomingOrRemove, 0},
      {"add/add",
       [](ConflictResolution& t) { t.conflict("n.txt", std::nullopt, "ours\n", "theirs\n"); },
       "n.txt", Status::Inline, 1},
      {"binary",
       [](ConflictResolution& t) {
         // The lengths are given because a string built from a bare literal would stop at the
         // leading NUL and come out empty.
         t.conflict("b.dat", std::string("\0base", 5), std::string("\0ours", 5),
                    std::string("\0theirs", 7));
       },
       "b.dat", Status::External, 0},
      {"crlf",
       [](ConflictResolution& t) { t.conflict("f.txt", "a\r\nb\r\n", "a\r\nB\r\n", "a\r\nc\r\n"); },
       "f.txt", Status::Inline, 1},
      {"marker size",
       [](ConflictResolution& t) {
         // Committed on main before side branches off, so both sides carry the attribute and the
         // merge writes markers of ten characters instead of seven.
         t.commit_file(".gitattributes", "f.txt conflict-marker-size=10\n");
         t.conflict("f.txt", "base\n", "ours\n", "theirs\n");
       },
       "f.txt", Status::Inline, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs a fresh repository: making the branch side a second time would fail, and the
    // diff3 setting would reach the rows after it.
    rebuild();
    row.make(*this);
    ConflictResolutionState state = query(row.file);
    EXPECT_EQ(state.resolution_state, row.status);
    EXPECT_EQ(state.conflicts.size(), row.regions);
    std::string name = row.name;
    if (name == "diff3") {
      EXPECT_EQ(state.conflicts[0].base, "base\n");
      EXPECT_TRUE(state.conflicts[0].base_label.has_value());
    } else if (name == "binary") {
      EXPECT_EQ(state.worktree, "");
      EXPECT_EQ(state.resolution_reason,
                "Binary conflicts must be resolved with an external merge tool or by choosing one "
                "side with Git.");
    } else if (name == "crlf") {
      // The regions keep the file's own line endings, but the label must not take in the carriage
      // return that ends the marker line.
      EXPECT_EQ(state.conflicts[0].current, "B\r\n");
      EXPECT_EQ(state.conflicts[0].incoming, "c\r\n");
      EXPECT_EQ(state.conflicts[0].incoming_label, "side");
    } else if (name == "marker size") {
      EXPECT_EQ(state.conflicts[0].current, "ours\n");
      // The longer markers must also be recognised when staging, or a file still holding them
      // could enter the index as resolved.
      EXPECT_EQ(outcome(stage_working_tree_paths_work(repo().string(), {"f.txt"})),
                "Git failed: resolve conflict markers in f.txt before staging it");
    }
  }
}

TEST_F(ConflictResolution, AConflictedSubmoduleIsExternal) {
  std::filesystem::path sub = work_ / "sub";
  std::filesystem::create_directories(sub);
  git_ok(sub, {"init", "-q", "-b", "main"});
  std::string ids[3];
  for (int i = 0; i < 3; ++i) {
    // Going back to the first commit makes the third a sibling of the second. Neither contains the
    // other, so a merge cannot simply take the newer one.
    if (i == 2) git_ok(sub, {"reset", "-q", "--hard", ids[0]});
    testing::write_file(sub / "s.txt", std::to_string(i) + "\n");
    git_ok(sub, {"commit", "-qam", std::to_string(i), "--allow-empty"});
    // The file is still untracked at the first commit, which -a passes over, so that commit is
    // empty until the amend adds the file. Later rounds find it tracked.
    if (i == 0) git_ok(sub, {"add", "s.txt"}), git_ok(sub, {"commit", "-q", "--amend", "-m", "0"});
    ids[i] = git_ok(sub, {"rev-parse", "HEAD"});
  }
  auto pin = [&](const std::string& id) {
    // Mode 160000 is git's mark for a submodule entry. Writing it straight into the index pins a
    // commit without cloning anything into the worktree.
    git_ok(repo(), {"update-index", "--add", "--cacheinfo", "160000," + id + ",sub"});
    git_ok(repo(), {"commit", "-q", "-m", "pin " + id});
  };
  pin(ids[0]);
  git_ok(repo(), {"branch", "side"});
  pin(ids[1]);
  git_ok(repo(), {"switch", "-q", "side"});
  pin(ids[2]);
  git_ok(repo(), {"switch", "-q", "main"});
  EXPECT_NE(git_in(repo(), {"merge", "-q", "--no-edit", "side"}).exit_status, 0);
  ConflictResolutionState state = query("sub");
  EXPECT_EQ(state.resolution_state, Status::External);
  EXPECT_EQ(state.resolution_reason,
            "Submodule conflicts must be resolved with Git or an external merge tool.");
}

TEST_F(ConflictResolution, OneSidedConflictsKeepTheSurvivingBytesOrRemoveTheFile) {
  // The byte \xe9 is not valid UTF-8 here, so the surviving side comes back intact only if it is
  // handled as bytes, never as decoded text.
  conflict("f.txt", "base\n", std::nullopt, "theirs \xe9\n");
  EXPECT_EQ(apply("f.txt", 0, ConflictResolutionChoice::Custom, "x"),
            "Git failed: this modify/delete conflict must keep the incoming file or remove it");
  EXPECT_EQ(apply("f.txt", 0, ConflictResolutionChoice::Incoming), "ok");
  EXPECT_EQ(read_file(repo() / "f.txt"), "theirs \xe9\n");
  // Main deleted the file, so choosing its side removes it. The call is accepted after the earlier
  // choice because applying a choice does not stage it: the path stays conflicted in the index.
  EXPECT_EQ(apply("f.txt", 0, ConflictResolutionChoice::Current), "ok");
  EXPECT_FALSE(std::filesystem::exists(repo() / "f.txt"));
  // The file is already gone, and choosing the deleted side again must still succeed.
  EXPECT_EQ(apply("f.txt", 0, ConflictResolutionChoice::Current), "ok");
  EXPECT_EQ(query("f.txt").resolution_state, Status::ReadyToStage);

  rebuild();
  conflict("f.txt", "base\n", "ours\n", std::nullopt);
  EXPECT_EQ(apply("f.txt", 0, ConflictResolutionChoice::Custom, "x"),
            "Git failed: this delete/modify conflict must keep the existing file or remove it");
  EXPECT_EQ(apply("f.txt", 0, ConflictResolutionChoice::Incoming), "ok");
  EXPECT_FALSE(std::filesystem::exists(repo() / "f.txt"));
}

TEST_F(ConflictResolution, ApplyWorksOnBytesAndRefusesWhatChangedOutside) {
  conflict("f.txt", "caf\xe9\nbase\nend\n", "caf\xe9\nours \xe8\nend\n",
           "caf\xe9\ntheirs \xe0\nend\n");
  std::string shown = query("f.txt").worktree;
  std::string bytes = read_file(repo() / "f.txt");
  // The extra character stands in for an edit made elsewhere. The refusal must come before any
  // write, which the comparison with the saved bytes confirms.
  EXPECT_EQ(apply("f.txt", 0, ConflictResolutionChoice::Incoming, std::nullopt, shown + "x"),
            "Git failed: conflicted file changed outside the app; refresh the conflict view "
            "before applying a planned resolution");
  EXPECT_EQ(read_file(repo() / "f.txt"), bytes);
  EXPECT_EQ(apply("f.txt", 1, ConflictResolutionChoice::Incoming),
            "Git failed: selected conflict no longer exists");
  // The text that query returned is accepted as it stands, although the file holds bytes that are
  // not UTF-8, so both sides of the comparison must be in the same form.
  EXPECT_EQ(apply("f.txt", 0, ConflictResolutionChoice::Current, std::nullopt, shown), "ok");
  EXPECT_EQ(read_file(repo() / "f.txt"), "caf\xe9\nours \xe8\nend\n");

  write("other.txt", "changed\n");
  EXPECT_EQ(apply("a.txt", 0, ConflictResolutionChoice::Current),
            "Git failed: selected file is no longer conflicted");
  EXPECT_EQ(apply("../../x", 0, ConflictResolutionChoice::Current),
            "Git failed: selected file path is outside the repository worktree");
  EXPECT_EQ(undo_count(), 1u);  // the one resolution that ran
}

TEST(ConflictRegionRewrite, TheReplacementEndsItsLineOnlyBeforeMoreOfTheFile) {
  using C = ConflictResolutionChoice;
  const std::string middle = "a\n<<<<<<< x\none\n=======\ntwo\n>>>>>>> y\nz\n";
  const std::string last = "a\n<<<<<<< x\none\n=======\ntwo\n>>>>>>> y";
  const std::string crlf = "a\r\n<<<<<<< x\r\none\r\n=======\r\ntwo\r\n>>>>>>> y\r\nz\r\n";
  // The last argument is the marker length, seven as in these strings. The replacement "k" has no
  // line end of its own and gets one because "z" follows.
  EXPECT_EQ(*resolve_conflict_region(middle, 0, C::Custom, "k", 7), "a\nk\nz\n");
  // Nothing follows the closing marker here, so "k" stays unterminated, just as the file was.
  EXPECT_EQ(*resolve_conflict_region(last, 0, C::Custom, "k", 7), "a\nk");
  // Empty text removes the region with its markers and leaves no blank line behind; absent text
  // does the same.
  EXPECT_EQ(*resolve_conflict_region(middle, 0, C::Custom, "", 7), "a\nz\n");
  EXPECT_EQ(*resolve_conflict_region(middle, 0, C::Custom, std::nullopt, 7), "a\nz\n");
  EXPECT_EQ(*resolve_conflict_region(middle, 0, C::Incoming, std::nullopt, 7), "a\ntwo\nz\n");
  // The added line end copies the file's style, so a CRLF file does not end up with mixed endings.
  EXPECT_EQ(*resolve_conflict_region(crlf, 0, C::Custom, "k", 7), "a\r\nk\r\nz\r\n");
  EXPECT_EQ(resolve_conflict_region("plain\n", 0, C::Current, std::nullopt, 7).error().payload(),
            "selected conflict no longer exists");
}

}  // namespace
}  // namespace vellumark
