import { describe, expect, it } from "vitest";
import type { ChangedFile, CommitDetails } from "../../ipc/generated/commandResults";
import { INITIAL_SELECTION } from "../../store/selection";
import type { DetailsRequest } from "../commitReviewStore";
import type { PatchSource } from "../reviewDiffStore";
import { BlameInvestigation, investigationText, pendingFile, type InvestigationStart, type PendingOpen } from "./blameInvestigation";

const changed = (path: string, oldPath: string | null = null): ChangedFile => ({ path, oldPath, status: "M", additions: 1, deletions: 1, binary: false, submodule: false, oldMode: "100644", newMode: "100644", modeChanged: false });
const shownCommit = (id: string, files: ChangedFile[]) => {
  const request: DetailsRequest = { kind: "commit", commit: id, parent: null };
  const source: PatchSource = { kind: "commit", commit: id, parent: "p" };
  return { request, details: { id, files } as unknown as CommitDetails, source };
};
const start = (line: number, path = "f.txt"): InvestigationStart => ({ repositoryPath: "/r", selection: INITIAL_SELECTION, file: { path, staged: false }, scrollTop: 40, line });

describe("what a blame investigation opens", () => {
  const blamed: PendingOpen = { kind: "blamed", commit: "c2", filePath: "f.txt", line: 3 };
  const draftStart: PendingOpen = { kind: "start", file: { path: "f.txt", staged: true }, scrollTop: 0 };
  const startOfCommit: PendingOpen = { kind: "start", file: { path: "f.txt", staged: false, source: { kind: "commit", commit: "c3", parent: "p" } }, scrollTop: 10 };

  it.each([
    ["the blamed commit's file once its details show", blamed, shownCommit("c2", [changed("f.txt")]), { path: "f.txt", oldPath: null, staged: false, source: { kind: "commit", commit: "c2", parent: "p" } }],
    ["nothing while another commit's details show", blamed, shownCommit("c3", [changed("f.txt")]), null],
    ["nothing before any details show", blamed, null, null],
    ["no file when the blamed commit does not list it", blamed, shownCommit("c2", [changed("g.txt")]), "missing"],
    ["the remembered file once its commit shows again", startOfCommit, shownCommit("c3", [changed("f.txt")]), { ...(startOfCommit as { file: object }).file, source: { kind: "commit", commit: "c3", parent: "p" } }],
    ["nothing for the remembered file while the blamed commit still shows", startOfCommit, shownCommit("c2", [changed("f.txt")]), null],
    ["nothing from details for a remembered draft file", draftStart, shownCommit("c2", [changed("f.txt")]), null],
  ])("opens %s", (_, pending, shown, expected) => {
    expect(pendingFile(pending, shown)).toEqual(expected);
  });

  it("keeps the first start over further clicks and hands it back once", () => {
    const run = new BlameInvestigation();
    run.follow(start(3), { commit: "c2", filePath: "f.txt", line: 3 });
    run.follow(start(1, "other.txt"), { commit: "c1", filePath: "f.txt", line: 1 });
    expect(investigationText(run.getState().start as InvestigationStart)).toBe("Investigating history from blame in f.txt:3.");
    expect(run.getState().pending).toEqual({ kind: "blamed", commit: "c1", filePath: "f.txt", line: 1 });
    expect(run.back()?.line).toBe(3);
    expect(run.getState()).toEqual({ start: null, pending: { kind: "start", file: { path: "f.txt", staged: false }, scrollTop: 40 } });
    expect(run.back()).toBeNull();
  });
});
