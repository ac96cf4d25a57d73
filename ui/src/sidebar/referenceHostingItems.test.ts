import { describe, expect, it } from "vitest";
import { referenceEntry } from "./referenceFixtures.testSupport";
import { pullRequestMark, type ReferenceHosting } from "./referenceHostingItems";
import { referenceMenuEntries, type ReferenceMenuContext } from "./referenceMenus";

const context = (kind: "branch" | "tag", hosting?: ReferenceHosting): ReferenceMenuContext => ({
  entry: referenceEntry(kind, kind === "tag" ? "v1" : "feature"),
  placement: "sidebar",
  headBranch: "main",
  selectedCommit: null,
  pinned: [],
  pending: false,
  hosting,
});
const pull = (number: number) => ({ number, title: `Change ${number}`, branch: "feature", headSha: "a".repeat(40), url: `https://github.com/o/r/pull/${number}` });
const link = { provider: "github" as const, label: "GitHub (origin)", url: "https://github.com/o/r/tree/feature" };

describe("the hosting entries of the reference menus", () => {
  it("follow the copy entry, one page as an entry of its own", () => {
    const labels = referenceMenuEntries(context("branch", { links: [link], pullRequests: [] })).map((entry) => entry.label);
    expect(labels.slice(labels.indexOf("Copy branch name"), labels.indexOf("Copy branch name") + 2)).toEqual(["Copy branch name", "Open on GitHub (origin)"]);
  });

  it("gather pull requests and pages in one submenu, merged ones named so", () => {
    const entries = referenceMenuEntries(context("branch", { links: [link], pullRequests: [{ pull: pull(7), merged: false, unchanged: false }, { pull: pull(3), merged: true, unchanged: true }] }));
    const hosting = entries.find((entry) => entry.label === "Open on GitHub");
    expect(hosting?.submenu?.map((entry) => [entry.label, entry.action])).toEqual([
      ["Pull request #7: Change 7", { kind: "openHostingUrl", url: "https://github.com/o/r/pull/7" }],
      ["Merged pull request #3: Change 3", { kind: "openHostingUrl", url: "https://github.com/o/r/pull/3" }],
      ["Open on GitHub (origin)", { kind: "openHostingUrl", url: link.url }],
    ]);
  });

  it("are left out without pages, and a tag gets its page", () => {
    expect(referenceMenuEntries(context("branch", { links: [], pullRequests: [] })).some((entry) => entry.label.startsWith("Open on"))).toBe(false);
    const tagLink = { ...link, url: "https://github.com/o/r/tree/v1" };
    expect(referenceMenuEntries(context("tag", { links: [tagLink], pullRequests: [] })).map((entry) => entry.label)).toContain("Open on GitHub (origin)");
  });
});

describe("a branch row's pull-request mark", () => {
  it("shows the first pull request and names every one", () => {
    expect(pullRequestMark([])).toBeNull();
    expect(pullRequestMark([{ pull: pull(3), merged: true, unchanged: true }, { pull: pull(7), merged: false, unchanged: false }])).toEqual({
      text: "#3",
      title: "Merged pull request #3: Change 3\nPull request #7: Change 7",
      merged: true,
    });
  });
});
