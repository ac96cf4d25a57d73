// The commit composer of the active repository: the message typed for each repository, the
// chosen action (commit, amend or stash), and the run that creates the commit or the stash.
import { headCommitOf } from "../history/list/historyController";
import { inlineFailureText, type CommandArguments } from "../ipc";
import type { CommandWrappers } from "../ipc/commandWrappers";
import type { StashEntry } from "../history/types";
import type { RepositorySnapshot } from "../repository/types";
import { joinMessage, normaliseMessage, type CommitMessage } from "./commitMessage";
import type { ComposerAction } from "./submitRules";

export interface ComposerState {
  path: string | null;
  subject: string;
  description: string;
  skipHooks: boolean;
  amend: boolean;
  action: ComposerAction;
  amendLoading: boolean;
  commitPending: boolean;
  amendGeneration: number;
  error: string | null;
  /** Raised whenever the message changes from outside the fields (they take it over then). */
  outsideChange: number;
}

export type CommitArgs = CommandArguments["commit_working_tree"];

/** Committing, stashing the staged changes, and the HEAD commit's message read for an amend. */
export type ComposerBackend = Pick<CommandWrappers, "commitWorkingTree" | "createStagedStash" | "queryCommitDetails">;

/** What the composer needs of the window around it. */
export interface ComposerHost {
  repository(): RepositorySnapshot | null;
  setMutationPending(pending: boolean): void;
  beginOptimisticCommit(path: string, subject: string, parentId: string | null): void;
  resolveOptimisticCommit(path: string, commitId: string): void;
  cancelOptimisticCommit(path: string): void;
  /** The repository's HEAD moved to the new commit. */
  setHeadCommit(commit: string): void;
  /** Every view of the repository reads again. */
  markChanged(): void;
  refreshWorkingTree(wait: boolean): Promise<unknown>;
  refreshOperationLog(path: string): Promise<void>;
  replaceStashes(stashes: StashEntry[]): void;
}

const EMPTY: CommitMessage = { subject: "", description: "" };

export class ComposerStore {
  private state: ComposerState = {
    path: null,
    subject: "",
    description: "",
    skipHooks: false,
    amend: false,
    action: "commit",
    amendLoading: false,
    commitPending: false,
    amendGeneration: 0,
    error: null,
    outsideChange: 0,
  };
  private readonly listeners = new Set<() => void>();
  private readonly drafts = new Map<string, CommitMessage>();
  private savedDraft: CommitMessage | null = null;

  constructor(
    private readonly backend: ComposerBackend,
    private readonly host: ComposerHost,
  ) {}

  getState = (): ComposerState => this.state;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<ComposerState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }

  private setOutside(patch: Partial<ComposerState>): void {
    this.set({ ...patch, outsideChange: this.state.outsideChange + 1 });
  }

  /** The message typed in the fields, handed over from their local copy. */
  edit(message: CommitMessage): void {
    if (message.subject === this.state.subject && message.description === this.state.description) return;
    this.set({ subject: message.subject, description: message.description });
  }

  setSkipHooks(skipHooks: boolean): void {
    this.set({ skipHooks });
  }

  /** The repository shown changed: the message typed for the one left is kept for it. */
  setActiveRepository(path: string | null): void {
    if (path === this.state.path) return;
    if (this.state.path !== null) this.drafts.set(this.state.path, this.currentMessage());
    const next = path === null ? EMPTY : (this.drafts.get(path) ?? EMPTY);
    this.savedDraft = null;
    this.setOutside({
      path,
      subject: next.subject,
      description: next.description,
      amend: false,
      action: "commit",
      amendLoading: false,
      commitPending: false,
      amendGeneration: this.state.amendGeneration + 1,
    });
  }

  /** A message for a repository from elsewhere (a generated one); shown when it is active. */
  setMessage(path: string, message: CommitMessage): void {
    this.drafts.set(path, message);
    if (path === this.state.path) this.setOutside({ subject: message.subject, description: message.description });
  }

  private currentMessage(): CommitMessage {
    return { subject: this.state.subject, description: this.state.description };
  }

  async chooseAction(action: ComposerAction): Promise<void> {
    if (action === "amend") return this.startAmend();
    const leavingAmend = this.state.action === "amend";
    const restored = leavingAmend ? (this.savedDraft ?? this.currentMessage()) : null;
    if (leavingAmend) this.savedDraft = null;
    const patch: Partial<ComposerState> = { action, amend: false, amendLoading: false, amendGeneration: this.state.amendGeneration + 1 };
    if (restored) this.setOutside({ ...patch, subject: restored.subject, description: restored.description });
    else this.set(patch);
  }

  private async startAmend(): Promise<void> {
    const repository = this.host.repository();
    const head = headCommitOf(repository);
    if (!repository || head === null || this.state.action === "amend") return;
    const generation = this.state.amendGeneration + 1;
    this.savedDraft = this.currentMessage();
    this.set({ amendGeneration: generation, action: "amend", amend: true, error: null, amendLoading: true });
    const current = () => this.state.amendGeneration === generation;
    try {
      const details = await this.backend.queryCommitDetails({ path: repository.path, commit: head, parent: null, generation });
      if (!current() || details.generation !== generation) return;
      this.setOutside({ subject: details.commit.subject, description: details.commit.body, amendLoading: false });
    } catch (failure) {
      if (!current()) return;
      const saved = this.savedDraft ?? EMPTY;
      this.savedDraft = null;
      this.setOutside({
        action: "commit",
        amend: false,
        amendLoading: false,
        subject: saved.subject,
        description: saved.description,
        error: inlineFailureText(failure),
      });
    }
  }

  /** Commits, amends or stashes the staged changes; `kind` defaults to the chosen action. */
  async submit(kind: ComposerAction = this.state.action): Promise<void> {
    const repository = this.host.repository();
    if (!repository || this.state.commitPending) return;
    const path = repository.path;
    const message = normaliseMessage(this.currentMessage());
    if (kind !== "stash" && message.subject.trim() === "") return;
    const amend = kind === "amend" || this.state.amend;
    this.host.setMutationPending(true);
    this.set({ commitPending: true, error: null });
    if (kind !== "stash") this.host.beginOptimisticCommit(path, message.subject, headCommitOf(repository));
    try {
      if (kind === "stash") {
        this.host.replaceStashes(await this.backend.createStagedStash({ path, message: joinMessage(message) }));
        this.clearAfterSuccess(path);
        this.host.markChanged();
        await this.host.refreshWorkingTree(true);
      } else {
        const result = await this.backend.commitWorkingTree({
          path,
          title: message.subject,
          description: message.description,
          amend,
          sign: false,
          skipHooks: this.state.skipHooks,
        });
        this.host.resolveOptimisticCommit(path, result.commit);
        this.clearAfterSuccess(path);
        if (this.host.repository()?.path === path) this.host.setHeadCommit(result.commit);
        this.host.markChanged();
        void this.host.refreshWorkingTree(false);
      }
    } catch (failure) {
      if (kind !== "stash") this.host.cancelOptimisticCommit(path);
      if (this.state.path === path) this.set({ error: inlineFailureText(failure) });
      this.host.markChanged();
      await this.host.refreshOperationLog(path).catch(() => undefined);
    } finally {
      this.set({ commitPending: false });
      this.host.setMutationPending(false);
    }
  }

  // The message is gone for the repository that committed, also when another one is shown now.
  private clearAfterSuccess(path: string): void {
    this.drafts.delete(path);
    if (this.state.path !== path) return;
    this.savedDraft = null;
    this.setOutside({ subject: "", description: "", skipHooks: false, amend: false, action: "commit" });
  }
}
