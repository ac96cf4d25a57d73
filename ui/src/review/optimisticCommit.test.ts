import { describe, expect, it } from "vitest";
import { OptimisticCommits } from "./optimisticCommit";

describe("optimistic commit", () => {
  it("waits for a load of the next history version, then selects the commit when it is loaded", () => {
    const commits = new OptimisticCommits();
    commits.begin("/w/r", "Subject", "p".repeat(40));
    expect(commits.get("/w/r")).toMatchObject({ subject: "Subject", commitId: null });
    // A load that ends before the commit exists settles nothing.
    expect(commits.historyLoaded("/w/r", 9, ["x"])).toBeNull();
    commits.resolve("/w/r", "n".repeat(40), 4);
    expect(commits.historyLoaded("/w/r", 4, ["n".repeat(40)])).toBeNull();
    expect(commits.get("/w/r")).not.toBeNull();
    expect(commits.historyLoaded("/w/r", 5, ["n".repeat(40), "p".repeat(40)])).toBe("n".repeat(40));
    expect(commits.get("/w/r")).toBeNull();
  });

  it("goes without a selection when the awaited load lacks the commit, and on cancel", () => {
    const commits = new OptimisticCommits();
    commits.begin("/w/r", "Gone", null);
    commits.resolve("/w/r", "n".repeat(40), 0);
    expect(commits.historyLoaded("/w/r", 3, [])).toBeNull();
    expect(commits.get("/w/r")).toBeNull();
    commits.begin("/w/r", "Failed", null);
    commits.cancel("/w/r");
    expect(commits.get("/w/r")).toBeNull();
  });

  it("keeps each repository's commit apart", () => {
    const commits = new OptimisticCommits();
    let heard = 0;
    commits.subscribe(() => (heard += 1));
    commits.begin("/w/a", "A", null);
    commits.begin("/w/b", "B", null);
    commits.cancel("/w/a");
    commits.cancel("/w/a");
    expect(commits.get("/w/b")?.subject).toBe("B");
    expect(heard).toBe(3);
  });
});
