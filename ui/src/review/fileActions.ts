// The draft review's file actions. Each runs through the working-tree mutation runner (pending
// state, its error, the status read again); the ones that cannot be undone ask first.
import type { WorkingTreeStatusEntry } from "../repository/types";
import { isUnder, type DraftFile } from "./draftBuckets";

type Entries = readonly WorkingTreeStatusEntry[];

export interface ShownFile {
  path: string;
  staged: boolean;
}

export interface FileActionBackend {
  stage(args: { path: string; paths: string[] }): Promise<unknown>;
  stageAll(args: { path: string }): Promise<unknown>;
  unstage(args: { path: string; paths: string[] }): Promise<unknown>;
  /** What a discard question stands for, handed back with the discard it confirms. */
  planDiscard(args: { path: string; filePath: string | null }): Promise<string>;
  discard(args: { path: string; filePath: string; expectedWorktree: string | null }): Promise<unknown>;
  discardAll(args: { path: string; expectedWorktree: string | null }): Promise<unknown>;
  untrack(args: { path: string; paths: string[] }): Promise<unknown>;
  ignore(args: { path: string; filePath: string }): Promise<unknown>;
  stashUnstaged(args: { path: string; message: string }): Promise<unknown>;
  mergeTool(args: { path: string; filePath: string }): Promise<unknown>;
}

export interface FileActionHost {
  repositoryPath(): string | null;
  runMutation(action: () => Promise<unknown>, onSuccess?: () => void): Promise<Entries | null>;
  applyConfirmedStaging(paths: readonly string[] | null, staged: boolean): void;
  confirm(text: string): boolean;
  /** The file the review diff shows, or none. */
  shownFile(): ShownFile | null;
  closeReview(): void;
  replaceStashes(stashes: unknown): void;
  markChanged(): void;
}

export const discardQuestion = (file: DraftFile): string =>
  `${file.entry.untracked ? "Delete the untracked file" : "Discard the unstaged changes in"} "${file.path}"? This cannot be undone.`;

export const DISCARD_ALL_QUESTION = "Discard all staged, unstaged, and untracked changes? Ignored files are preserved. This cannot be undone.";

export const untrackQuestion = (path: string, folder: boolean): string =>
  `Untrack ${folder ? "all tracked files in the folder" : "the file"} "${path}"? This stages their removal from the repository but keeps local files. Add an ignore rule separately to prevent tracking them again.`;

/** A discard question's answer: what it stood for when agreed to, a failed read, or declined. */
type DiscardAnswer = { shown: string } | { failure: unknown } | null;

/**
 * The unstaged side's inline question: the files it names (conflicts left out, kept counts them)
 * and what each of them held when it was asked, read while the question shows.
 */
export interface DiscardFilesQuestion {
  files: readonly DraftFile[];
  kept: number;
  shown: Promise<readonly string[]>;
}

export interface StageOptions {
  /** Keeps the review diff open on a file under the paths (the section's keys). */
  keepReview?: boolean;
  onDone?: (entries: Entries) => void;
}

export function createFileActions(backend: FileActionBackend, host: FileActionHost) {
  const closeWhenShown = (shows: (file: ShownFile) => boolean) => {
    const shown = host.shownFile();
    if (shown && shows(shown)) host.closeReview();
  };
  const underAny = (paths: readonly string[]) => (file: ShownFile) => paths.some((path) => isUnder(file.path, path));

  async function changeStaging(paths: readonly string[], staged: boolean, options: StageOptions): Promise<Entries | null> {
    const path = host.repositoryPath();
    if (path === null || paths.length === 0) return null;
    if (!options.keepReview) closeWhenShown(underAny(paths));
    const list = [...paths];
    const entries = await host.runMutation(
      () => (staged ? backend.stage({ path, paths: list }) : backend.unstage({ path, paths: list })),
      () => host.applyConfirmedStaging(list, staged),
    );
    if (entries) options.onDone?.(entries);
    return entries;
  }

  /**
   * Reads the state a discard question is about before asking it, so that a change saved after
   * the question refuses the discard. A failed read is not asked about: it fails through the
   * runner like the discard would.
   */
  async function askToDiscard(path: string, filePath: string | null, question: string): Promise<DiscardAnswer> {
    let shown: string;
    try {
      shown = await backend.planDiscard({ path, filePath });
    } catch (failure) {
      return { failure };
    }
    return host.confirm(question) ? { shown } : null;
  }

  return {
    stagePaths: (paths: readonly string[], options: StageOptions = {}) => changeStaging(paths, true, options),
    unstagePaths: (paths: readonly string[], options: StageOptions = {}) => changeStaging(paths, false, options),

    async stageAll(): Promise<Entries | null> {
      const path = host.repositoryPath();
      if (path === null) return null;
      closeWhenShown(() => true);
      return host.runMutation(
        () => backend.stageAll({ path }),
        () => host.applyConfirmedStaging(null, true),
      );
    },

    async discardFile(file: DraftFile): Promise<Entries | null> {
      const path = host.repositoryPath();
      if (path === null) return null;
      const asked = await askToDiscard(path, file.path, discardQuestion(file));
      if (asked === null) return null;
      if ("failure" in asked) return host.runMutation(() => Promise.reject(asked.failure));
      closeWhenShown((shown) => shown.path === file.path);
      return host.runMutation(() => backend.discard({ path, filePath: file.path, expectedWorktree: asked.shown }));
    },

    /**
     * Asks about the unstaged side: the files shown now, conflicts left alone, each with what it
     * holds at the question, so that a file changed after it refuses its discard. None when
     * nothing there can be discarded.
     */
    askToDiscardFiles(files: readonly DraftFile[]): DiscardFilesQuestion | null {
      const path = host.repositoryPath();
      const targets = files.filter((file) => !file.entry.conflicted);
      if (path === null || targets.length === 0) return null;
      const shown = (async () => {
        const states: string[] = [];
        for (const file of targets) states.push(await backend.planDiscard({ path, filePath: file.path }));
        return states;
      })();
      // A read that fails is reported by the discard it was for; a declined question drops it.
      shown.catch(() => undefined);
      return { files: targets, kept: files.length - targets.length, shown };
    },

    /** The files of an agreed question, one after another in one run, each as it was shown. */
    async discardFiles(question: DiscardFilesQuestion): Promise<Entries | null> {
      const path = host.repositoryPath();
      if (path === null) return null;
      const targets = question.files;
      closeWhenShown((shown) => !shown.staged && targets.some((file) => file.path === shown.path));
      return host.runMutation(async () => {
        const states = await question.shown;
        for (const [index, file] of targets.entries()) {
          await backend.discard({ path, filePath: file.path, expectedWorktree: states[index] });
        }
      });
    },

    async discardAll(): Promise<Entries | null> {
      const path = host.repositoryPath();
      if (path === null) return null;
      const asked = await askToDiscard(path, null, DISCARD_ALL_QUESTION);
      if (asked === null) return null;
      if ("failure" in asked) return host.runMutation(() => Promise.reject(asked.failure));
      closeWhenShown(() => true);
      return host.runMutation(() => backend.discardAll({ path, expectedWorktree: asked.shown }));
    },

    async untrack(target: string, folder: boolean): Promise<Entries | null> {
      const path = host.repositoryPath();
      if (path === null || !host.confirm(untrackQuestion(target, folder))) return null;
      closeWhenShown(underAny([target]));
      return host.runMutation(() => backend.untrack({ path, paths: [target] }));
    },

    async ignore(target: string): Promise<Entries | null> {
      const path = host.repositoryPath();
      if (path === null || target === ".gitignore") return null;
      return host.runMutation(() => backend.ignore({ path, filePath: target }));
    },

    // The configured merge tool on a conflicted file; the working tree is read again after it.
    async mergeTool(target: string): Promise<Entries | null> {
      const path = host.repositoryPath();
      if (path === null) return null;
      return host.runMutation(() => backend.mergeTool({ path, filePath: target }));
    },

    async stashUnstaged(): Promise<Entries | null> {
      const path = host.repositoryPath();
      if (path === null) return null;
      closeWhenShown((shown) => !shown.staged);
      return host.runMutation(async () => {
        host.replaceStashes(await backend.stashUnstaged({ path, message: "" }));
        host.markChanged();
      });
    },
  };
}

export type FileActions = ReturnType<typeof createFileActions>;
