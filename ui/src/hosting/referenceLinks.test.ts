import { describe, expect, it } from "vitest";
import { hostingUrlsForReference, pullRequestsForBranch } from "./referenceLinks";

const remotes = [
  { name: "origin", fetchUrl: "git@github.com:o/r.git", pushUrl: null },
  { name: "mirror", fetchUrl: "https://github.com/o/r", pushUrl: null },
  { name: "lab", fetchUrl: "https://gitlab.com/g/r.git", pushUrl: null },
  { name: "local", fetchUrl: "/srv/r.git", pushUrl: null },
];

describe("a reference's pages on its hosting services", () => {
  const cases: [string, Parameters<typeof hostingUrlsForReference>[0], [string, string][]][] = [
    ["a tag on two services", { kind: "tag", displayName: "v1", upstream: null, remoteNames: ["origin", "lab", "local"] }, [["GitHub (origin)", "https://github.com/o/r/tree/v1"], ["GitLab (lab)", "https://gitlab.com/g/r/-/tree/v1"]]],
    ["a remote branch loses its remote's prefix", { kind: "remote", displayName: "origin/feature/x", upstream: null, remoteNames: ["origin"] }, [["GitHub (origin)", "https://github.com/o/r/tree/feature/x"]]],
    [
      "a local branch by its upstream and by the remotes that have it, the same address once",
      { kind: "branch", displayName: "topic", upstream: "refs/remotes/origin/remote-topic", remoteNames: ["origin", "mirror"] },
      [["GitHub (origin)", "https://github.com/o/r/tree/remote-topic"], ["GitHub (origin)", "https://github.com/o/r/tree/topic"]],
    ],
  ];
  it.each(cases)("%s", (_, reference, expected) => {
    expect(hostingUrlsForReference(reference, remotes).map((link) => [link.label, link.url])).toEqual(expected);
  });
});

describe("the pull requests of a branch", () => {
  const pull = (branch: string, headSha: string, number: number) => ({ branch, headSha, url: `https://github.com/o/r/pull/${number}` });
  it("matches open ones by name and merged ones by exact head, merged winning", () => {
    const found = pullRequestsForBranch(
      { kind: "branch", displayName: "feature", remoteNames: ["origin"], target: "ABC" },
      [pull("feature", "old", 1), pull("other", "abc", 2), pull("origin/feature", "x", 3), pull("upstream/feature", "y", 5)],
      [pull("whatever", "abc", 2), pull("feature", "def", 4)],
    );
    expect(found.map((entry) => [entry.pull.url.split("/").pop(), entry.merged])).toEqual([
      ["1", false],
      ["3", false],
      ["2", true],
    ]);
  });

  it("gives a tag none", () => {
    expect(pullRequestsForBranch({ kind: "tag", displayName: "v1", remoteNames: [], target: "abc" }, [pull("v1", "abc", 1)], [pull("v1", "abc", 1)])).toEqual([]);
  });
});

it("matches a remote-tracking branch's pull request by the name on the remote", () => {
  const found = pullRequestsForBranch({ kind: "remote", displayName: "origin/feature", remoteNames: ["origin"], target: "abc" }, [{ branch: "feature", headSha: "x", url: "u1" }, { branch: "origin", headSha: "x", url: "u2" }], []);
  expect(found.map((entry) => entry.pull.url)).toEqual(["u1"]);
});
