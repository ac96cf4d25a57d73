/*
 * Compares the for-each-ref argument lists built from fields, patterns and an optional count with
 * lists written out here, without running git. The configuration pin has to precede the
 * subcommand, because git reads -c before the verb.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/verbs/git_for_each_ref.h"

namespace vellumark {
namespace {

using Strings = std::vector<std::string>;

TEST(RefListingVerb, TheNamedFieldsBecomeOneFormatOptionAfterThePinsAndCount) {
  const std::filesystem::path repository = "/repo";
  const Strings pins = {"-c", "core.warnAmbiguousRefs=true", "for-each-ref"};
  auto with_pins = [&](Strings rest) {
    Strings all = pins;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };
  // With no separator given, fields are joined by %09, git's escape for a tab.
  EXPECT_EQ(for_each_ref_run(repository, {{"refname", "objectname"}}, {"refs/heads"}).arguments,
            with_pins({"--format=%(refname)%09%(objectname)", "refs/heads"}));
  EXPECT_EQ(for_each_ref_run(repository, {{"refname", "upstream"}, "%00"}, {"a", "b"}, 1).arguments,
            with_pins({"--count=1", "--format=%(refname)%00%(upstream)", "a", "b"}));
  // A separator is copied as it stands, whether an escape for git or a raw byte; with no patterns,
  // the format option comes last.
  EXPECT_EQ(for_each_ref_run(repository, {{"refname", "*objectname"}, "\x1f"}, {}).arguments,
            with_pins({"--format=%(refname)\x1f%(*objectname)"}));
  EXPECT_EQ(for_each_ref_run(repository, {}, {"refs/tags"}).arguments, with_pins({"refs/tags"}))
      << "no fields: git's own line";
  EXPECT_EQ(tags_pointing_at_run(repository, "abc", {{"refname:strip=2"}}).arguments,
            with_pins({"--points-at=abc", "--format=%(refname:strip=2)", "refs/tags"}));
}

}  // namespace
}  // namespace vellumark
