import { describe, expect, it } from "vitest";
import { ref } from "./graphFixtures.testSupport";
import { authorInitials, presentCommitReferences } from "./historyRow";

describe("presentCommitReferences", () => {
  it("folds tracking branches into the local branch on the same commit", () => {
    const out = presentCommitReferences([
      ref("tag", "v1"),
      ref("remote", "origin/main"),
      ref("branch", "main", { upstream: "origin/main" }),
      ref("remote", "upstream/main"),
    ]);
    expect(out.map((r) => [r.kind, r.name, r.remoteNames])).toEqual([
      ["branch", "main", ["origin", "upstream"]],
      ["tag", "v1", []],
    ]);
  });

  it("keeps a remote-only branch once with all of its remotes, in first-seen order", () => {
    const out = presentCommitReferences([
      ref("remote", "upstream/topic"),
      ref("remote", "origin/topic"),
      ref("remote", "origin/other"),
    ]);
    expect(out.map((r) => [r.name, r.remoteNames])).toEqual([
      ["topic", ["upstream", "origin"]],
      ["other", ["origin"]],
    ]);
  });

  it.each([["weird"], ["trailing/"], ["/leading"]])("keeps the remote name %s whole", (name) => {
    expect(presentCommitReferences([ref("remote", name)]).map((r) => [r.name, r.remoteNames])).toEqual([[name, []]]);
  });
});

describe("authorInitials", () => {
  it.each([
    ["", "?"],
    ["   ", "?"],
    ["ada", "AD"],
    ["Ada Lovelace", "AL"],
    ["  Grace  Brewster   Hopper ", "GH"],
    ["é", "É"],
    ["Łukasz Żak", "ŁŻ"],
  ])("%j gives %s", (name, initials) => {
    expect(authorInitials(name)).toBe(initials);
  });
});
