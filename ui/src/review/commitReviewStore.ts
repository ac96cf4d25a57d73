// The details of what the history selection reviews: a commit, a comparison of two or a stash,
// loaded with a generation per request, after a short delay for keyboard moves, and kept shown
// while a request for the same thing runs.
import { inlineFailureText } from "../ipc";
import type { CommandWrappers } from "../ipc/commandWrappers";
import type { CommitDetails } from "../ipc/generated/commandResults";

export const KEYBOARD_REVIEW_DELAY_MS = 90;

export type DetailsRequest =
  | { kind: "commit"; commit: string; parent: string | null }
  | { kind: "compare"; base: string; target: string }
  | { kind: "stash"; reference: string; expectedCommit: string };

export interface CommitReviewState {
  request: DetailsRequest | null;
  details: CommitDetails | null;
  /** The request the shown details answer. */
  shownFor: DetailsRequest | null;
  loading: boolean;
  error: string | null;
}

/** The three detail reads, and the page's timer for the keyboard's delay. */
export type CommitReviewBackend = Pick<CommandWrappers, "queryCommitDetails" | "queryCompareDiffDetails" | "queryStashDetails"> & {
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
};

const INITIAL: CommitReviewState = { request: null, details: null, shownFor: null, loading: false, error: null };

/** The shown details stay while a request for the same thing runs. */
export function detailsMatch(shown: DetailsRequest | null, details: CommitDetails | null, wanted: DetailsRequest): boolean {
  if (shown === null || details === null || shown.kind !== wanted.kind) return false;
  switch (wanted.kind) {
    case "stash":
      return shown.kind === "stash" && shown.expectedCommit === wanted.expectedCommit;
    case "compare":
      return shown.kind === "compare" && shown.target === wanted.target && shown.base === wanted.base;
    case "commit":
      return shown.kind === "commit" && shown.commit === wanted.commit && (wanted.parent === null || details.comparedParent === wanted.parent);
  }
}

const sameRequest = (left: DetailsRequest | null, right: DetailsRequest | null) => JSON.stringify(left) === JSON.stringify(right);

export const loadingText = (request: DetailsRequest | null) => `Loading ${request?.kind === "stash" ? "stash" : "commit"} details...`;
export const failureText = (request: DetailsRequest | null) => `${request?.kind === "stash" ? "Stash" : "Commit"} details could not be loaded`;

/** A stash is titled by its message in the stash list, which a rename changes while its commit keeps the old one. */
export function shownStashMessage(request: DetailsRequest, stashes: readonly { commit: string; message: string }[]): string | null {
  if (request.kind !== "stash") return null;
  return stashes.find((entry) => entry.commit === request.expectedCommit)?.message ?? null;
}

export class CommitReviewStore {
  private state: CommitReviewState = INITIAL;
  private readonly listeners = new Set<() => void>();
  private generation = 0;
  private timer: unknown = null;
  private repositoryPath: string | null = null;

  constructor(private readonly backend: CommitReviewBackend) {}

  getState = (): CommitReviewState => this.state;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<CommitReviewState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }

  /**
   * What the selection reviews now; `deferred` after a keyboard move. `version` changes when
   * the repository changed, which reads the details again.
   */
  show(path: string | null, request: DetailsRequest | null, deferred: boolean, version = 0): void {
    const key = JSON.stringify([path, request, version]);
    if (key === this.lastKey) return;
    this.lastKey = key;
    if (this.timer !== null) this.backend.clearTimer(this.timer);
    this.timer = null;
    const generation = ++this.generation;
    if (path !== this.repositoryPath) {
      this.repositoryPath = path;
      this.set(INITIAL);
    }
    if (path === null || request === null) {
      this.set(INITIAL);
      return;
    }
    const keep = detailsMatch(this.state.shownFor, this.state.details, request);
    this.set({ request, loading: true, error: null, ...(keep ? {} : { details: null, shownFor: null }) });
    const run = () => void this.load(path, request, generation);
    if (deferred) this.timer = this.backend.setTimer(run, KEYBOARD_REVIEW_DELAY_MS);
    else run();
  }
  private lastKey = "";

  private async load(path: string, request: DetailsRequest, generation: number): Promise<void> {
    this.timer = null;
    try {
      const reply = await this.ask(path, request, generation);
      if (generation !== this.generation || reply.generation !== generation) return;
      const same = this.state.details !== null && sameRequest(this.state.shownFor, request) && JSON.stringify(this.state.details) === JSON.stringify(reply.commit);
      this.set({ details: same ? this.state.details : reply.commit, shownFor: request, loading: false });
    } catch (failure) {
      if (generation === this.generation) this.set({ loading: false, error: inlineFailureText(failure), details: null, shownFor: null });
    }
  }

  private ask(path: string, request: DetailsRequest, generation: number) {
    switch (request.kind) {
      case "commit":
        return this.backend.queryCommitDetails({ path, commit: request.commit, parent: request.parent, generation });
      case "compare":
        return this.backend.queryCompareDiffDetails({ path, base: request.base, target: request.target, generation });
      case "stash":
        return this.backend.queryStashDetails({ path, reference: request.reference, expectedCommit: request.expectedCommit, generation });
    }
  }
}
