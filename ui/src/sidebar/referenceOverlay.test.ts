import { describe, expect, it } from "vitest";
import type { HistoryCommit } from "../history/types";
import { createReferenceOverlay, type OverlayChange } from "./referenceOverlay";
import { referenceEntry } from "./referenceFixtures.testSupport";

const C1 = "1".repeat(40);
const C2 = "2".repeat(40);
const commit = (id: string, refs: [string, string][]): HistoryCommit =>
  ({
    id,
    references: refs.map(([kind, name]) => ({ kind, name, local: true, remoteNames: [], upstream: null, ahead: 0, behind: 0 })),
  }) as unknown as HistoryCommit;
const badges = (commits: HistoryCommit[]) => commits.map((item) => item.references.map((ref) => `${ref.kind}:${ref.name}`));

describe("optimistic badges", () => {
  const commits = [commit(C1, [["branch", "main"]]), commit(C2, [["tag", "v1"]])];
  it.each<[string, OverlayChange, string[][], string[]]>([
    ["a new branch on its commit", { kind: "add", refKind: "branch", name: "topic", commit: C2 }, [["branch:main"], ["tag:v1", "branch:topic"]], ["main", "v1", "topic"]],
    ["a renamed branch", { kind: "rename", refKind: "branch", name: "main", newName: "trunk" }, [["branch:trunk"], ["tag:v1"]], ["trunk", "v1"]],
    ["a deleted tag", { kind: "remove", refKind: "tag", name: "v1" }, [["branch:main"], []], ["main"]],
    ["a branch that is already there", { kind: "add", refKind: "branch", name: "main", commit: C1 }, [["branch:main"], ["tag:v1"]], ["main", "v1"]],
  ])("%s shows in the graph and the listing", (_, change, graph, listing) => {
    const overlay = createReferenceOverlay();
    overlay.hold("/r", change);
    expect(badges(overlay.commits("/r", commits))).toEqual(graph);
    const references = [referenceEntry("branch", "main"), referenceEntry("tag", "v1")];
    expect(overlay.references("/r", references).map((entry) => entry.displayName)).toEqual(listing);
    expect(badges(overlay.commits("/other", commits))).toEqual([["branch:main"], ["tag:v1"]]);
  });

  it("a settled change goes once a listing shows it, so a later deletion is not undone by it", () => {
    const overlay = createReferenceOverlay();
    const held = overlay.hold("/r", { kind: "add", refKind: "branch", name: "topic", commit: C2 });
    held.settle();
    overlay.reconcile("/r", [referenceEntry("branch", "main")]);
    expect(overlay.references("/r", []).map((entry) => entry.displayName)).toEqual(["topic"]);
    overlay.reconcile("/r", [referenceEntry("branch", "topic")]);
    expect(overlay.references("/r", []).map((entry) => entry.displayName)).toEqual([]);
  });

  it("a change still waiting on the backend stays whatever the listing says", () => {
    const overlay = createReferenceOverlay();
    overlay.hold("/r", { kind: "remove", refKind: "branch", name: "main" });
    overlay.reconcile("/r", []);
    expect(overlay.references("/r", [referenceEntry("branch", "main")])).toEqual([]);
  });
});
