/*
 * Checks the parsing of a raw commit object into fields and its writing back with a new committer,
 * purely on text and without a repository. A commit is parsed, has its parents or message
 * replaced, and is then written out and compared byte for byte, so header order and message
 * spacing count too.
 */
#include "history_actions/commit_object_rewrite.h"

#include <gtest/gtest.h>

namespace vellumark {
namespace {

// These stand before `kSigned` because it is built from them, and globals in one source file are
// initialised in order of declaration.
const std::string kTree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
const std::string kParent = "1111111111111111111111111111111111111111";
const std::string kSide = "2222222222222222222222222222222222222222";

// A signed merge with a merged tag and a message in another encoding, as git stores it.
const std::string kSigned = "tree " + kTree + "\nparent " + kParent + "\nparent " + kSide +
                            "\nauthor A U Thor <a@example.invalid> 981169506 +0100"
                            "\ncommitter C O Mitter <c@example.invalid> 1700000000 +0000"
                            "\nencoding ISO-8859-1"
                            "\nmergetag object " +
                            kSide +
                            "\n type commit\n tag v1\n"
                            "gpgsig -----BEGIN PGP SIGNATURE-----\n \n abc\n -----END PGP "
                            "SIGNATURE-----\n"
                            "\nmerge side\n\n  kept  as stored \n";

// In `kSigned` a line starting with a space continues the header above it, so the " " line inside
// the signature does not end the headers; only a wholly empty line does. Dropping gpgsig must take
// all its continuation lines along, while those of mergetag stay.
TEST(CommitObjectRewrite, KeepsAuthorHeadersAndMessageDropsTheSignatureAndTakesTheCommitter) {
  auto commit = parse_raw_commit(kSigned);
  ASSERT_TRUE(commit);
  EXPECT_EQ(commit->tree, kTree);
  EXPECT_EQ(commit->parents, (std::vector<std::string>{kParent, kSide}));
  // Only the first parent is replaced; the second, and the mergetag that names the same commit,
  // must come out as they went in.
  commit->parents.front() = "3333333333333333333333333333333333333333";
  EXPECT_EQ(raw_commit_text(*commit, "Now <n@example.invalid> 1800000000 +0200"),
            "tree " + kTree + "\nparent 3333333333333333333333333333333333333333\nparent " + kSide +
                "\nauthor A U Thor <a@example.invalid> 981169506 +0100"
                "\ncommitter Now <n@example.invalid> 1800000000 +0200"
                "\nencoding ISO-8859-1"
                "\nmergetag object " +
                kSide +
                "\n type commit\n tag v1\n"
                "\nmerge side\n\n  kept  as stored \n");
  // A new message is UTF-8: the old encoding goes with the old message.
  replace_raw_commit_message(*commit, "new\n");
  // The same parsed commit is written a second time, so it still carries the changed parent.
  // Ending in "tag v1" shows that mergetag outlasts the encoding header.
  std::string text = raw_commit_text(*commit, "Now <n@example.invalid> 1800000000 +0200");
  EXPECT_EQ(text.find("encoding"), std::string::npos);
  EXPECT_TRUE(text.ends_with("tag v1\n\nnew\n")) << text;
}

TEST(CommitObjectRewrite, RefusesWhatIsNotACommitsForm) {
  // In order: no bytes, a tree line with nothing after it, a commit without a tree, and a
  // continuation line with no header before it to continue.
  for (const std::string& bytes :
       {std::string(""), std::string("tree " + kTree + "\n"),
        std::string("parent " + kParent + "\nauthor A <a@b> 1 +0000\n\nm\n"),
        std::string(" continued\ntree " + kTree + "\nauthor A <a@b> 1 +0000\n\nm\n")}) {
    EXPECT_FALSE(parse_raw_commit(bytes)) << bytes;
  }
  // No parent lines means a root commit, and nothing after the blank line means an empty message;
  // both are accepted.
  auto root = parse_raw_commit("tree " + kTree + "\nauthor A <a@b> 1 +0000\n\n");
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->parents.empty());
  EXPECT_EQ(root->message, "");
}

}  // namespace
}  // namespace vellumark
