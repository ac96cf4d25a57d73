// Following a line's history from its blame: a click on a blame entry remembers where the
// review stood (the first click of a run only), jumps the history to the blamed commit and opens
// its file at the blamed line; "Back to start" brings the remembered review back.
import { useSyncExternalStore } from "react";
import type { CommitDetails } from "../../ipc/generated/commandResults";
import type { RepositorySelection } from "../../store/selection";
import type { DetailsRequest } from "../commitReviewStore";
import type { PatchSource, ReviewFile } from "../reviewDiffStore";

export interface InvestigationStart {
  repositoryPath: string;
  selection: RepositorySelection;
  file: ReviewFile;
  scrollTop: number;
  /** The line whose blame was clicked first, as the banner names it. */
  line: number;
}

/** What waits to be opened once the history shows it. */
export type PendingOpen = { kind: "blamed"; commit: string; filePath: string; line: number } | { kind: "start"; file: ReviewFile; scrollTop: number };

export interface InvestigationState {
  start: InvestigationStart | null;
  pending: PendingOpen | null;
}

/** The banner's words for where the investigation started. */
export const investigationText = (start: InvestigationStart) => `Investigating history from blame in ${start.file.path}:${start.line}.`;

const sameSource = (left: PatchSource | undefined, right: PatchSource) => {
  if (left === undefined || left.kind !== right.kind) return false;
  switch (right.kind) {
    case "commit":
      return left.kind === "commit" && left.commit === right.commit;
    case "compare":
      return left.kind === "compare" && left.base === right.base && left.target === right.target;
    case "stash":
      return left.kind === "stash" && left.expectedCommit === right.expectedCommit;
  }
};

/**
 * The file to open for what waits, once the shown details are the ones it waits for; null
 * while they are not (or for the draft, which has no details).
 */
export function pendingFile(pending: PendingOpen, shown: { request: DetailsRequest; details: CommitDetails; source: PatchSource } | null): ReviewFile | "missing" | null {
  if (pending.kind === "start") {
    if (!pending.file.source) return null;
    if (shown === null || !sameSource(pending.file.source, shown.source)) return null;
    return shown.details.files.some((file) => file.path === pending.file.path) ? { ...pending.file, source: shown.source } : "missing";
  }
  if (shown === null || shown.request.kind !== "commit" || shown.details.id !== pending.commit) return null;
  const file = shown.details.files.find((candidate) => candidate.path === pending.filePath);
  return file ? { path: file.path, oldPath: file.oldPath, staged: false, source: shown.source } : "missing";
}

export class BlameInvestigation {
  private state: InvestigationState = { start: null, pending: null };
  private readonly listeners = new Set<() => void>();

  getState = (): InvestigationState => this.state;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(next: Partial<InvestigationState>): void {
    this.state = { ...this.state, ...next };
    for (const listener of this.listeners) listener();
  }

  /** A blame entry was clicked: the first click of a run remembers where the review stood. */
  follow(start: InvestigationStart, blamed: { commit: string; filePath: string; line: number }): void {
    this.set({ start: this.state.start ?? start, pending: { kind: "blamed", ...blamed } });
  }

  /** "Back to start": the remembered review waits to be opened again; the run ends. */
  back(): InvestigationStart | null {
    const start = this.state.start;
    this.set({ start: null, pending: start ? { kind: "start", file: start.file, scrollTop: start.scrollTop } : null });
    return start;
  }

  /** What waited has been opened, or can no longer be. */
  settle(): void {
    if (this.state.pending !== null) this.set({ pending: null });
  }

  stop(): void {
    if (this.state.start !== null || this.state.pending !== null) this.set({ start: null, pending: null });
  }
}

export const blameInvestigation = new BlameInvestigation();

export function useBlameInvestigation(): InvestigationState {
  return useSyncExternalStore(blameInvestigation.subscribe, blameInvestigation.getState, blameInvestigation.getState);
}
