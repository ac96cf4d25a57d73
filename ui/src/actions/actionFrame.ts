// The one frame every action that changes a repository runs in: one at a time per workspace,
// feedback cleared when it starts, the returned repository applied and the views told to read
// again when it succeeds, the failure shown as what it is and the repository read again when
// it fails.
import { presentFailure, type FailureContext, type FailureExtras, type ShownFailure } from "../ipc/failurePresentation";
import type { RepositorySnapshot } from "../repository/types";
import { inRecoverableState, operationName } from "../recovery/recoveryTexts";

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
  setError(text: string, extras?: FailureExtras): void;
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

/** What a conflict that stopped an action says once the operation waits for its resolution. */
export const conflictPausedMessage = (state: string): string =>
  `${operationName(state)} paused on conflicts. Resolve them to continue, or abort.`;

export async function runRepositoryAction(host: ActionHost, flow: ActionFlow, failureContext: FailureContext = {}): Promise<void> {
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
    await showFailure(host, presentFailure(failure, undefined, failureContext), path, stillShown);
  } finally {
    await host.refreshOperationLog(path).catch(() => undefined);
    host.setPending(false);
  }
}

// A cancel or a refusal is said plainly and any other failure as an error, at once; a
// conflict waits for the repository read again: an operation that stopped on it opens its
// recovery (the views follow the repository's state), and the result line says so.
async function showFailure(host: ActionHost, shown: ShownFailure, path: string, stillShown: () => boolean): Promise<void> {
  if (shown.tone === "message") host.setMessage(shown.text);
  const extras = { details: shown.details, waysOut: shown.waysOut };
  if (shown.tone === "error") host.setError(shown.text, extras);
  const now = await rereadAfterFailure(host, path, stillShown);
  if (shown.tone !== "conflict") return;
  if (now !== null && inRecoverableState(now.repositoryState)) host.setMessage(conflictPausedMessage(now.repositoryState));
  else host.setError(shown.text, extras);
}

// A refused or failed action leaves the user with the repository as it is now, so the next
// plan starts from there; a failure of this read is not shown over the action's own. The
// repository read, or null when it could not be.
async function rereadAfterFailure(host: ActionHost, path: string, stillShown: () => boolean): Promise<RepositorySnapshot | null> {
  let now: RepositorySnapshot;
  try {
    now = await host.reread(path);
  } catch {
    return null;
  }
  host.applyRepository(now);
  if (stillShown()) {
    host.markChanged();
    host.refreshWorkingTree();
  }
  return now;
}
