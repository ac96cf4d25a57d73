/*
 * Reads commits from temporary repositories and checks the JSON record that goes out.
 * CommitDetailsRead loads a commit against one of its parents, through Git alone and with libgit2
 * allowed, and requires the same encoded reply from both. CompareDetailsRead loads a made-up
 * commit that stands for the whole difference between two revisions. The tests first build history
 * with the fixture's helpers, then load, encode and parse the reply, so they check the loaded
 * values and their encoding together.
 */
#include "history/inspection/commit_details.h"

#include <nlohmann/json.hpp>

#include "history/inspection/inspection_fixture.h"
#include "history/inspection/inspection_records.h"

namespace vellumark {
namespace {

using nlohmann::ordered_json;

class CommitDetailsRead : public testing::InspectionFixture {
 protected:
  // Read through git alone and with libgit2 allowed; both must give the same record.
  ordered_json details(const std::string& commit,
                       const std::optional<std::string>& parent = std::nullopt,
                       std::uint64_t generation = 3) {
    auto through_git =
        load_commit_details_at(CallContext(repo()), commit, parent, generation, false);
    EXPECT_TRUE(through_git) << through_git.error().text();
    // EXPECT_TRUE has already recorded the failure; returning here avoids reading a result that is
    // not there.
    if (!through_git) return {};
    auto with_library =
        load_commit_details_at(CallContext(repo()), commit, parent, generation, true);
    EXPECT_TRUE(with_library) << with_library.error().text();
    std::string reply = encode_commit_details_result(*through_git).value();
    // Comparing the encoded text, not chosen fields, makes a difference in any encoded field or in
    // key order fail the test.
    if (with_library) {
      EXPECT_EQ(encode_commit_details_result(*with_library).value(), reply);
    }
    return ordered_json::parse(reply)["commit"];
  }
  // Gives the error text, or an empty string if the load succeeded against expectation. It uses
  // the entry point without the libgit2 switch.
  std::string failure(const std::string& commit, const std::optional<std::string>& parent) {
    auto loaded = load_commit_details(CallContext(repo()), commit, parent, 0);
    EXPECT_FALSE(loaded);
    return loaded ? std::string() : loaded.error().text();
  }
};

TEST_F(CommitDetailsRead, RootCommitListsEveryFileAsAdded) {
  // The explicit length keeps the leading NUL, which is what makes Git treat the file as binary.
  std::string root = commit("root", {{"a.txt", "one\ntwo\n"}, {"bin.dat", std::string("\0\1", 2)}});
  // This generation is the largest 64-bit unsigned value. It must reach the JSON digit for digit,
  // which a signed integer or a double could not hold.
  auto loaded =
      load_commit_details(CallContext(repo()), root, std::nullopt, 18446744073709551615ull);
  ASSERT_TRUE(loaded) << loaded.error().text();
  std::string reply = encode_commit_details_result(*loaded).value();
  // The raw text is checked before parsing, so the order of the leading keys and the digits of the
  // generation are tested as sent.
  EXPECT_TRUE(
      reply.starts_with(R"({"contractVersion":1,"generation":18446744073709551615,)"
                        R"("commit":{"id":")" +
                        root + R"(","shortId":")" + root.substr(0, 7) +
                        R"(","parents":[],"comparedParent":null,"authorName":"Fixture Author")"))
      << reply;
  ordered_json commit = ordered_json::parse(reply)["commit"];
  EXPECT_EQ(commit["authoredAt"], 1704164645);
  EXPECT_EQ(commit["committedAt"], 1704164645);
  ASSERT_EQ(commit["files"].size(), 2u);
  EXPECT_EQ(
      commit["files"][0].dump(),
      R"({"path":"a.txt","oldPath":null,"status":"A","additions":2,"deletions":0,"binary":false,"submodule":false,"oldMode":"000000","newMode":"100644","modeChanged":true})");
  EXPECT_EQ(commit["files"][1]["binary"], true);
  // A binary file has null counts, not 0, and adds nothing to the totals: the 2 additions below
  // come from a.txt alone.
  EXPECT_TRUE(commit["files"][1]["additions"].is_null());
  EXPECT_EQ(commit["additions"], 2);
  EXPECT_EQ(commit["deletions"], 0);
  EXPECT_TRUE(commit["notes"].is_null());
  // "N" says the commit has no signature; the empty status in later tests says that none was
  // determined.
  EXPECT_EQ(commit["signature"].dump(), R"({"status":"N","signer":null,"key":null})");
  // A root commit has no parents, so any chosen parent is refused, even the commit itself.
  EXPECT_EQ(failure(root, root), "Git failed: selected parent is not a parent of the commit");
}

TEST_F(CommitDetailsRead, MergeComparesWithTheChosenParent) {
  commit("root", {{"a.txt", "a\n"}});
  git({"checkout", "-q", "-b", "side"});
  std::string side = commit("side", {{"side.txt", "s\n"}});
  git({"checkout", "-q", "main"});
  std::string first = commit("main", {{"main.txt", "m\n"}});
  git({"merge", "-q", "--no-ff", "-m", "merge", "side"});
  std::string merge = head();

  // With no parent chosen the first one is used. The merge was made on main, so against main's
  // commit only the file from the side branch is new.
  ordered_json against_first = details(merge);
  EXPECT_EQ(against_first["parents"], ordered_json::array({first, side}));
  EXPECT_EQ(against_first["comparedParent"], first);
  ASSERT_EQ(against_first["files"].size(), 1u);
  EXPECT_EQ(against_first["files"][0]["path"], "side.txt");

  // Against the side branch the same merge shows main's file instead.
  ordered_json against_second = details(merge, side);
  EXPECT_EQ(against_second["comparedParent"], side);
  ASSERT_EQ(against_second["files"].size(), 1u);
  EXPECT_EQ(against_second["files"][0]["path"], "main.txt");

  // The choice must be a parent's full id. A 12-digit prefix of a real parent is refused, and an
  // empty string does not count as "no choice", which is std::nullopt.
  for (const std::string& parent : {side.substr(0, 12), std::string(""), merge}) {
    EXPECT_EQ(failure(merge, parent), "Git failed: selected parent is not a parent of the commit")
        << parent;
  }
}

// The Subj literal is split after \xff because the e of "ect" is a hex digit and would be read
// into the escape.
TEST_F(CommitDetailsRead, MessageBodyRulesAndInvalidUtf8) {
  commit("root", {{"a.txt", "a\n"}});
  // git commit would re-encode a message that is not UTF-8, so the object is written directly.
  testing::write_file(repo() / "object", "tree " + rev_parse("HEAD^{tree}") + "\nparent " + head() +
                                             "\nauthor Na\xc3me <a@x> 1700000000 +0000\n"
                                             "committer C <c@x> 1700000001 +0000\n\n"
                                             "Subj\xff"
                                             "ect\n\n\n\nbody first\n\n  indented\xfe\n\n\n   \n");
  // hash-object stores the commit without moving a branch, so the record is read by this id and
  // not through HEAD. The id is printed with a line feed, which is removed next.
  std::string id = git({"hash-object", "-t", "commit", "-w", (repo() / "object").string()});
  id.pop_back();
  ordered_json commit = details(id);
  // Each invalid byte turns into one replacement character, and the text around it is kept.
  EXPECT_EQ(commit["subject"], "Subj\uFFFDect");
  // The blank lines before the body and the blank tail after it are dropped; the blank line inside
  // and the indentation of the last line stay.
  EXPECT_EQ(commit["body"], "body first\n\n  indented\uFFFD");
  EXPECT_EQ(commit["authorName"], "Na\uFFFDme");
  EXPECT_EQ(commit["authoredAt"], 1700000000);
  EXPECT_EQ(commit["committedAt"], 1700000001);
  // The object reuses the tree of its parent, so no file differs.
  EXPECT_EQ(commit["files"], ordered_json::array());
  EXPECT_EQ(commit["additions"], 0);
}

TEST_F(CommitDetailsRead, NotesRenamesModesAndTotals) {
  commit("root", {{"keep.txt", "1\n2\n3\n"}, {"moved.txt", "same\ncontent\n"}, {"tool", "x\n"}});
  // Moving the file without editing it keeps the content identical, hence R100 below.
  std::filesystem::rename(repo() / "moved.txt", repo() / "renamed.txt");
  std::filesystem::permissions(repo() / "tool", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  std::string id = commit("change", {{"keep.txt", "1\nzwei\n3\n4\n"}});
  // The note is written with blanks on both sides and must come back trimmed.
  git({"notes", "add", "-m", "  a note with blanks  \n", id});
  ordered_json commit = details(id);
  // Files come in path order: keep.txt, renamed.txt, tool. The rename is one entry under its new
  // name.
  ASSERT_EQ(commit["files"].size(), 3u) << commit.dump();
  EXPECT_EQ(commit["files"][0]["path"], "keep.txt");
  // "zwei" and "4" are added and "2" is removed, giving 2 and 1. The rename and the mode change
  // add 0, so the totals are the same.
  EXPECT_EQ(commit["files"][0]["additions"], 2);
  EXPECT_EQ(commit["files"][0]["deletions"], 1);
  EXPECT_EQ(commit["files"][1]["path"], "renamed.txt");
  EXPECT_EQ(commit["files"][1]["oldPath"], "moved.txt");
  EXPECT_EQ(commit["files"][1]["status"], "R100");
  EXPECT_EQ(commit["files"][2]["path"], "tool");
  EXPECT_EQ(commit["files"][2]["modeChanged"], true);
  // A change of mode alone has counts of 0, unlike the null of a binary file.
  EXPECT_EQ(commit["files"][2]["additions"], 0);
  EXPECT_EQ(commit["files"][2]["newMode"], "100755");
  EXPECT_EQ(commit["additions"], 2);
  EXPECT_EQ(commit["deletions"], 1);
  EXPECT_EQ(commit["notes"], "a note with blanks");
}

TEST_F(CommitDetailsRead, UsersDisplayConfigurationChangesNothing) {
  commit("root", {{"a.txt", "a\n"}, {"dir/b.txt", "b\n"}});
  std::string id = commit("edit", {{"a.txt", "a\nmore\n"}, {"dir/b.txt", "c\n"}, {"ü.txt", "u\n"}});
  // The plain record has to be read before the loop, as the settings stay in the repository from
  // then on.
  ordered_json plain = details(id);
  // These settings can change the output of Git commands: added signature lines, colour codes,
  // other path prefixes, an external diff program, quoted names for ü.txt, or another text
  // encoding. They pile up, and the one read after the loop runs under all of them.
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"log.showSignature", "true"},
                                                        {"color.ui", "always"},
                                                        {"diff.noprefix", "true"},
                                                        {"diff.mnemonicPrefix", "true"},
                                                        {"diff.relative", "true"},
                                                        {"diff.external", "false"},
                                                        {"core.quotePath", "true"},
                                                        {"i18n.logOutputEncoding", "ISO-8859-1"},
                                                        {"format.pretty", "oneline"}}) {
    configure(name, value);
  }
  EXPECT_EQ(details(id).dump(), plain.dump());
}

TEST_F(CommitDetailsRead, BareRepositoriesAndLinkedWorktreesReadTheSame) {
  commit("root", {{"a.txt", "a\n"}});
  std::string id = commit("edit", {{"a.txt", "a\nb\n"}});
  ordered_json here = details(id);
  testing::TempDir elsewhere;
  git({"clone", "-q", "--bare", repo().string(), (elsewhere.path() / "bare.git").string()});
  // In a linked worktree .git is a file that points to the main repository, and a bare clone has
  // no working tree, so repository data cannot be assumed to lie in a .git directory.
  git({"worktree", "add", "-q", "--detach", (elsewhere.path() / "linked").string(), id});
  for (const std::filesystem::path& other :
       {elsewhere.path() / "bare.git", elsewhere.path() / "linked"}) {
    // details() reads from the fixture's own repository, so both roads are gone through by hand
    // for these two.
    for (bool libgit2_allowed : {false, true}) {
      auto loaded =
          load_commit_details_at(CallContext(other), id, std::nullopt, 3, libgit2_allowed);
      ASSERT_TRUE(loaded) << other << ": " << loaded.error().text();
      EXPECT_EQ(ordered_json::parse(encode_commit_details_result(*loaded).value())["commit"], here)
          << other;
    }
  }
}

TEST_F(CommitDetailsRead, RevisionsNeverBecomeOptions) {
  commit("root", {{"a.txt", "a\n"}});
  // If one of these reached Git as an option, it could write a file or list other commits. They
  // must fail as revisions instead.
  for (std::string commit : {"--output=out.txt", "-p", "--all"}) {
    auto loaded = load_commit_details(CallContext(repo()), commit, std::nullopt, 0);
    ASSERT_FALSE(loaded) << commit;
    EXPECT_EQ(loaded.error().kind(), AppErrorKind::GitFailed);
  }
  // Shows by its effect that --output was not obeyed.
  EXPECT_FALSE(std::filesystem::exists(repo() / "out.txt"));
  // A missing directory is reported as its own kind of error, not as a failed Git command.
  auto missing = load_commit_details(CallContext(repo() / "absent"), "HEAD", std::nullopt, 0);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), AppErrorKind::RepositoryNotFound);
}

TEST_F(CommitDetailsRead, SshSignatureAndARejectedGpgFormat) {
  commit("root", {{"a.txt", "a\n"}});
  // The key lies beside the repository, out of reach of its commits, and carries the repository's
  // name to tell it from the keys of others.
  std::filesystem::path key = repo() / ".." / (repo().filename().string() + "-key");
  // The empty -N argument means no passphrase, so signing does not stop to ask for one.
  testing::ProgramResult made = testing::run_program(
      {"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "tester", "-f", key.string()});
  ASSERT_EQ(made.exit_status, 0) << made.err;
  std::string public_key = testing::read_file(key.string() + ".pub");
  // An allowed-signers line is a principal followed by its public key. Git reports a good
  // signature with this principal as signer only if the key is listed.
  testing::write_file(key.string() + ".allowed", "signer@example.invalid " + public_key);
  configure("gpg.format", "ssh");
  configure("user.signingkey", key.string() + ".pub");
  configure("gpg.ssh.allowedSignersFile", key.string() + ".allowed");
  // The commit changes no file, which --allow-empty permits, and -S signs it with the key
  // configured above.
  git({"-c", "user.email=signer@example.invalid", "commit", "-q", "-S", "--allow-empty", "-m",
       "signed"});
  ordered_json signed_commit = details("HEAD");
  EXPECT_EQ(signed_commit["signature"]["status"], "G");
  EXPECT_EQ(signed_commit["signature"]["signer"], "signer@example.invalid");
  EXPECT_TRUE(signed_commit["signature"]["key"].get<std::string>().starts_with("SHA256:"))
      << signed_commit["signature"];
  // By its full id, as the window asks, the signature is checked on either road.
  EXPECT_EQ(details(rev_parse("HEAD")), signed_commit);

  // Git rejects this format name when it reads the configuration, so a command that also prints
  // the signature fails as a whole.
  configure("gpg.format", "no-such-format");
  ordered_json broken = details("HEAD");
  // The signature is reported as undetermined, while the rest of the record must match what was
  // read before the setting changed.
  EXPECT_EQ(broken["signature"].dump(), R"({"status":"","signer":null,"key":null})");
  EXPECT_EQ(broken["subject"], "signed");
  EXPECT_EQ(broken["id"], signed_commit["id"]);
  EXPECT_EQ(broken["shortId"], signed_commit["shortId"]);
  EXPECT_EQ(broken["parents"], signed_commit["parents"]);
  EXPECT_EQ(broken["authoredAt"], signed_commit["authoredAt"]);
  // The key files lie outside the repository directory, so the test removes them itself.
  std::filesystem::remove(key);
  std::filesystem::remove(key.string() + ".pub");
  std::filesystem::remove(key.string() + ".allowed");
}

// Loads the difference between two revisions and checks on the way that generation 9 comes back in
// the reply.
class CompareDetailsRead : public testing::InspectionFixture {
 protected:
  ordered_json compare(const std::string& base, const std::string& target) {
    auto loaded = load_compare_diff_details(CallContext(repo()), base, target, 9);
    EXPECT_TRUE(loaded) << loaded.error().text();
    if (!loaded) return {};
    ordered_json reply = ordered_json::parse(encode_commit_details_result(*loaded).value());
    EXPECT_EQ(reply["generation"], 9);
    return reply["commit"];
  }
};

TEST_F(CompareDetailsRead, SyntheticCommitFromBaseToTarget) {
  std::string root = commit("root", {{"a.txt", "a\n"}});
  // An annotated tag is an object of its own, so "v1" has to be followed to the commit it names;
  // `parents` below expects the root commit's id, not the tag's.
  git({"tag", "-a", "-m", "tagged", "v1", root});
  commit("middle", {{"b.txt", "b\n"}});
  std::string target = commit("target", {{"a.txt", "a\nc\n"}});
  // This note belongs to the real target commit. The record of a comparison must leave it out.
  git({"notes", "add", "-m", "a note", target});

  ordered_json commit = compare("v1", "main");
  EXPECT_EQ(commit["id"], target);
  EXPECT_EQ(commit["shortId"], target.substr(0, 7));
  // The base stands in as the only parent, although the target's real parent is the middle commit.
  EXPECT_EQ(commit["parents"], ordered_json::array({root}));
  EXPECT_EQ(commit["comparedParent"], root);
  EXPECT_EQ(commit["subject"], "Compare diff: " + root.substr(0, 7) + ".." + target.substr(0, 7));
  EXPECT_EQ(commit["body"],
            "Squash-style diff from " + root.substr(0, 7) + " to " + target.substr(0, 7) + ".");
  EXPECT_TRUE(commit["notes"].is_null());
  // The status is empty, not "N": a made-up commit has no signature to look for.
  EXPECT_EQ(commit["signature"].dump(), R"({"status":"","signer":null,"key":null})");
  ASSERT_EQ(commit["files"].size(), 2u);
  // One line in b.txt from the middle commit and one in a.txt from the target: the total covers
  // both commits.
  EXPECT_EQ(commit["additions"], 2);
  EXPECT_EQ(commit["authorName"], "Fixture Author");

  // With the sides swapped the same 2 lines count as deletions, and b.txt, second in path order,
  // is deleted.
  ordered_json reverse = compare(target, root);
  EXPECT_EQ(reverse["deletions"], 2);
  EXPECT_EQ(reverse["files"][1]["status"], "D");

  // Two names for the same commit give an empty file list, not an error.
  ordered_json same = compare(target, "HEAD");
  EXPECT_EQ(same["files"], ordered_json::array());
  EXPECT_EQ(same["additions"], 0);
  EXPECT_EQ(same["subject"], "Compare diff: " + target.substr(0, 7) + ".." + target.substr(0, 7));
}

TEST_F(CompareDetailsRead, UnresolvableRevisionsFailBeforeAnyRead) {
  commit("root", {{"a.txt", "a\n"}});
  // Unknown names and option-like strings are tried on either side, and each must end in the same
  // resolution error.
  for (const auto& [base, target] : std::vector<std::pair<std::string, std::string>>{
           {"nothing", "HEAD"}, {"HEAD", "nothing"}, {"--output=x", "HEAD"}, {"HEAD", "-p"}}) {
    auto loaded = load_compare_diff_details(CallContext(repo()), base, target, 0);
    ASSERT_FALSE(loaded) << base << " " << target;
    EXPECT_EQ(loaded.error().text(), "Git failed: could not resolve commit");
  }
}

}  // namespace
}  // namespace vellumark
