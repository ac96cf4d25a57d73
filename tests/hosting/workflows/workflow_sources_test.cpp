// Which workflow files a run's details may fetch, and which "uses:" lines call a reusable
// workflow of the same repository.
#include "hosting/workflows/workflow_sources.h"

#include <gtest/gtest.h>

namespace vellumark::hosting {
namespace {

TEST(WorkflowSources, TheRunPathLosesItsReferenceSuffix) {
  EXPECT_EQ(workflow_file_path(".github/workflows/ci.yml@refs/heads/main"),
            ".github/workflows/ci.yml");
  EXPECT_EQ(workflow_file_path(".github/workflows/ci.yml"), ".github/workflows/ci.yml");
  EXPECT_EQ(workflow_file_path("a@b@c"), "a");
}

TEST(WorkflowSources, OnlyPlainWorkflowFilesAtAFullShaOneCommitAreFetched) {
  const std::string sha1(40, 'a');
  struct Case {
    std::string path;
    std::string commit;
    bool fetched;
  };
  const Case cases[] = {
      {".github/workflows/ci.yml", sha1, true},
      {".github/workflows/nested/ci.yaml", "0123456789ABCDEFabcdef0123456789abcdef01", true},
      {".github/workflows/ci.yml", std::string(64, 'a'), false},  // SHA-256 commits: none
      {".github/workflows/ci.yml", std::string(39, 'a'), false},
      {".github/workflows/ci.yml", std::string(39, 'a') + "g", false},
      {".github/workflows/ci.json", sha1, false},
      {".github/ci.yml", sha1, false},
      {"src/.github/workflows/ci.yml", sha1, false},
      {".github/workflows/../secrets.yml", sha1, false},
      {".github/workflows/./ci.yml", sha1, false},
      {".github/workflows/c i.yml", sha1, false},
      {".github/workflows/ci.yml?ref=x", sha1, false},
      {".github/workflows/é.yml", sha1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(workflow_file_fetchable(c.path, c.commit), c.fetched) << c.path << " " << c.commit;
  }
}

TEST(WorkflowSources, UsesLinesOfLocalReusableWorkflowsAreFoundInFileOrder) {
  const std::string source =
      "jobs:\n"
      "  a:\n"
      "    uses: ./.github/workflows/build.yml\n"
      "  b:\n"
      "    uses: \"./.github/workflows/test.yaml\"   # quoted, with a comment\n"
      "  c:\n"
      "    uses: './.github/workflows/build.yml'\r\n"  // again, and a CRLF line end
      "  d:\n"
      "    uses: octo/other/.github/workflows/x.yml@main\n"  // another repository
      "  e:\n"
      "    uses: ./actions/setup.yml\n"  // outside .github/workflows
      "  f:\n"
      "    uses: ./.github/workflows/deploy.yml # note\n"
      "    with: {}\n"
      "  g: {uses: ./.github/workflows/inline.yml}\n"  // not a line of its own
      "  h:\n"
      "    uses: ./.github/workflows/trailing.yml extra\n";
  EXPECT_EQ(reusable_workflow_references(source),
            (std::vector<std::string>{
                "./.github/workflows/build.yml", "./.github/workflows/test.yaml",
                "./.github/workflows/build.yml", "./.github/workflows/deploy.yml"}));
}

TEST(WorkflowSources, WhiteSpaceAroundUsesIsUnicodeWhiteSpace) {
  // A no-break space before and after "uses:", an ideographic space at the line end: RE2's own
  // \s would see none of them.
  const std::string source =
      "\u00a0\u00a0uses:\u00a0./.github/workflows/a.yml\u3000\n"
      "\u2003uses: ./.github/workflows/b.yml\u2028\n";
  EXPECT_EQ(reusable_workflow_references(source),
            (std::vector<std::string>{"./.github/workflows/a.yml", "./.github/workflows/b.yml"}));
  EXPECT_TRUE(reusable_workflow_references("").empty());
}

TEST(WorkflowSources, AReferenceNamesItsFileWithoutTheLeadingDotSlash) {
  EXPECT_EQ(reusable_workflow_path("./.github/workflows/build.yml"), ".github/workflows/build.yml");
  EXPECT_EQ(reusable_workflow_path("././x.yml"), "x.yml");
}

}  // namespace
}  // namespace vellumark::hosting
