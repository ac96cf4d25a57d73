// The one frame every action that changes a repository runs in: one at a time per workspace,
// feedback cleared when it starts, the returned repository applied and the views told to read
// again when it succeeds, the backend's text shown unchanged and the repository read again
// when it fails.
import { errorMessage } from "../ipc";
import type { RepositorySnapshot } from "../repository/types";

/**
 * How a confirmation is shown: its heading, the verb of its affirmative button ("Reset main",
 * "Delete topic"), whether that button destroys work (drawn in the destructive style), and the
 * one paragraph of the text that says what follows from it, set apart from the rest.
 */
export interface ConfirmOptions {
  title?: string;
  okLabel?: string;
  destructive?: boolean;
  consequence?: string;
  /** The one thing the question acts on, shown under the heading (a branch's name). */
  subject?: string;
}

export interface NoticeOptions {
  title?: string;
}

export interface PromptOptions {
  title?: string;
  okLabel?: string;
  /** The field's label; "Answer" when none is given. */
  fieldLabel?: string;
}

/** One answer of a choice: what it gives back, its line, and a quieter second line. */
export interface Choice {
  value: string;
  label: string;
  detail?: string;
}

export interface ChoiceOptions {
  title?: string;
  okLabel?: string;
  choices: readonly Choice[];
  /** The value chosen when the dialog opens. */
  initial: string;
}

/** Modal questions: a confirmation, a notice with one OK, a text answer and a choice (null when cancelled). */
export interface ActionDialogs {
  confirm(text: string, options?: ConfirmOptions): Promise<boolean>;
  notice(text: string, options?: NoticeOptions): Promise<void>;
  prompt(text: string, defaultValue: string, options?: PromptOptions): Promise<string | null>;
  choose(text: string, options: ChoiceOptions): Promise<string | null>;
}

/** The checked-out branch's name, or null when HEAD is detached or nothing is shown. */
export function checkedOutBranchName(host: Pick<ActionHost, "repository">): string | null {
  const head = host.repository()?.head;
  return head?.kind === "branch" ? head.name : null;
}

export type SelectionAfter = { kind: "commit"; id: string } | { kind: "draft" };

/** What the frame needs of the workspace around it. */
export interface ActionHost {
  repository(): RepositorySnapshot | null;
  pending(): boolean;
  setPending(pending: boolean): void;
  clearFeedback(): void;
  setError(text: string): void;
  setMessage(text: string): void;
  /** Replaces the repository's tab (and the shown repository when it is active). */
  applyRepository(snapshot: RepositorySnapshot): void;
  /** Every view of the active repository reads again: history, references, working tree. */
  markChanged(): void;
  select(selection: SelectionAfter): void;
  refreshWorkingTree(): void;
  refreshOperationLog(path: string): Promise<void>;
  /** The repository as it is now (open_repository); fails when it cannot be read. */
  reread(path: string): Promise<RepositorySnapshot>;
}

/** A flow that went through: what to apply, select and say. */
export interface ActionDone {
  repository: RepositorySnapshot;
  select: SelectionAfter | null;
  /** Null for a step that says nothing when it went through. */
  message: string | null;
}

/** Null when the flow ended on the user's cancel or a notice, before anything ran. */
export type ActionFlow = (path: string) => Promise<ActionDone | null>;

/** `describe` turns a failure into the text shown: branch and tag actions add the SSH guidance. */
export async function runRepositoryAction(host: ActionHost, flow: ActionFlow, describe: (failure: unknown) => string = errorMessage): Promise<void> {
  const repository = host.repository();
  if (!repository || host.pending()) return;
  const path = repository.path;
  const stillShown = () => host.repository()?.path === path;
  host.setPending(true);
  host.clearFeedback();
  try {
    const done = await flow(path);
    if (done) {
      host.applyRepository(done.repository);
      if (stillShown()) {
        host.markChanged();
        if (done.select) host.select(done.select);
        host.refreshWorkingTree();
      }
      if (done.message !== null) host.setMessage(done.message);
    }
  } catch (failure) {
    host.setError(describe(failure));
    await rereadAfterFailure(host, path, stillShown);
  } finally {
    await host.refreshOperationLog(path).catch(() => undefined);
    host.setPending(false);
  }
}

// A refused or failed action leaves the user with the repository as it is now, so the next
// plan starts from there; a failure of this read is not shown over the action's own.
async function rereadAfterFailure(host: ActionHost, path: string, stillShown: () => boolean): Promise<void> {
  try {
    host.applyRepository(await host.reread(path));
  } catch {
    return;
  }
  if (!stillShown()) return;
  host.markChanged();
  host.refreshWorkingTree();
}
