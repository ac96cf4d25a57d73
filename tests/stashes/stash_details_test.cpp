/*
 * Checks the commit-like view of a stash: its file list with summed line counts, and the patch of
 * one selected file. Each query gets a stash reference together with the commit id that reference
 * should still name. Files from the stash's own change and from its untracked files form one list,
 * and a patch is taken from the commit that holds the file. The queries work in a bare repository
 * and during a merge, but refuse a reference that has moved to another stash.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stash_fixture.h"
#include "stashes/stash_details.h"

namespace vellumark {
namespace {

using testing::error_text;
using testing::git_ok;
using testing::write_file;

class StashDetails : public testing::StashTest {
 protected:
  // A stash of a staged change, an unstaged one and two untracked files, one of which (b.txt)
  // was tracked and changed: the stash holds it both as its own change and as untracked.
  std::string stash_every_kind() {
    write_file(repo() / "a.txt", "one\ntwo\nstaged\n");
    git_ok(repo(), {"add", "a.txt"});
    write_file(repo() / "a.txt", "one\ntwo\nstaged\nunstaged\n");
    // Removing b.txt from the index alone leaves it on disk, so Git sees a staged deletion and an
    // untracked file of the same name.
    git_ok(repo(), {"rm", "-q", "--cached", "b.txt"});
    write_file(repo() / "b.txt", "bee\nchanged\n");
    write_file(repo() / "new.txt", "new\nfile\n");
    git_ok(repo(), {"stash", "push", "-q", "--include-untracked"});
    return id("refs/stash");
  }
  std::vector<std::string> paths(const CommitDetailsResult& details) {
    std::vector<std::string> listed;
    listed.reserve(details.commit.files.size());
    for (const ChangedFile& file : details.commit.files) listed.push_back(file.path);
    return listed;
  }
};

TEST_F(StashDetails, UntrackedFilesFollowTheStashsOwnWithTheSumsRecomputed) {
  std::string stash = stash_every_kind();
  auto details = query_stash_details_work(repo(), "stash@{0}", stash, 77);
  ASSERT_TRUE(details) << error_text(details);
  EXPECT_EQ(details->generation, 77u);
  EXPECT_EQ(details->commit.id, stash);
  EXPECT_EQ(paths(*details), (std::vector<std::string>{"a.txt", "b.txt", "new.txt"}));
  EXPECT_EQ(details->commit.files[1].status, "M") << "the stash's own entry wins";
  // a.txt gains "staged" and "unstaged", b.txt gains "changed" and new.txt has two lines, 5 in
  // all. b.txt is counted once although the stash holds it twice.
  EXPECT_EQ(details->commit.additions, 2u + 1u + 2u);
  EXPECT_EQ(details->commit.deletions, 0u);

  auto own = query_stash_file_patch_work({repo().string(), "stash@{0}", stash, "a.txt",
                                          std::nullopt, PatchWhitespace::Show, std::nullopt, 5});
  ASSERT_TRUE(own) << error_text(own);
  EXPECT_EQ(own->generation, 5u);
  // The stash was made on main's tip, its first parent, so the patch compares against that commit.
  EXPECT_EQ(own->patch.parent, id("main"));
  auto untracked =
      query_stash_file_patch_work({repo().string(), "stash@{0}", stash, "new.txt", std::nullopt,
                                   PatchWhitespace::Show, std::nullopt, 6});
  ASSERT_TRUE(untracked) << error_text(untracked);
  // Git keeps untracked files in a separate commit, the third parent of the stash, so the patch of
  // new.txt names that commit.
  EXPECT_EQ(untracked->patch.commit, id("refs/stash^3"));
}

TEST_F(StashDetails, AFileOutsideTheStashAndAStaleReferenceAreRefused) {
  std::string plain = stash_change("plain", "plain\n");
  // b.txt is tracked but unchanged in this stash, and the answer is a refusal, not an empty patch.
  EXPECT_EQ(error_text(query_stash_file_patch_work({repo().string(), "stash@{0}", plain, "b.txt",
                                                    std::nullopt, PatchWhitespace::Show,
                                                    std::nullopt, 1})),
            "Git failed: selected file is not present in the stash");
  // The second push moves the first stash to stash@{1}. The reference alone would now show the
  // newer one, and the commit id passed with it reveals the change.
  stash_change("newer", "newer\n");
  EXPECT_EQ(error_text(query_stash_details_work(repo(), "stash@{0}", plain, 1)),
            "Git failed: stash list changed; review the action again");
}

TEST_F(StashDetails, ABareRepositoryAndAMergeInProgressDoNotRefuse) {
  std::string stash = stash_every_kind();
  git_ok(repo(), {"switch", "-q", "-c", "clash", "main~1"});
  commit_file("b.txt", "clash\n", "clash");
  // Git exits with an error when a merge stops on a conflict, so the result is left unchecked.
  testing::git_in(repo(), {"merge", "-q", "main"});  // stops on the conflict in b.txt
  auto merging = query_stash_details_work(repo(), "stash@{0}", stash, 1);
  ASSERT_TRUE(merging) << error_text(merging);

  // A bare copy of the repository that keeps refs/stash and its reflog.
  git_ok(work_.path(), {"clone", "-q", "--mirror", repo().string(), (work_ / "bare.git").string()});
  // A clone brings the ref but not its reflog, and stash@{0} is looked up in the reflog. The ref
  // is deleted and created anew so that its first entry gets written.
  git_ok(work_ / "bare.git", {"update-ref", "-d", "refs/stash"});
  git_ok(work_ / "bare.git", {"update-ref", "-m", "stash", "--create-reflog", "refs/stash", stash});
  auto bare = query_stash_details_work(work_ / "bare.git", "stash@{0}", stash, 1);
  ASSERT_TRUE(bare) << error_text(bare);
  EXPECT_EQ(paths(*bare), paths(*merging));
}

}  // namespace
}  // namespace vellumark
