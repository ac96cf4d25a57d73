// The draft review's file actions. Each runs through the working-tree mutation runner (pending
// state, its error, the status read again); the ones that cannot be undone ask first.
import type { ConfirmOptions } from "../actions/actionFrame";
import { paragraphs, pathPreview } from "../actions/previews";
import type { StashEntry } from "../history/types";
import type { CommandWrappers } from "../ipc/commandWrappers";
import type { WorkingTreeStatusEntry } from "../repository/types";
import { isUnder, type DraftFile } from "./draftBuckets";

type Entries = readonly WorkingTreeStatusEntry[];

export interface ShownFile {
  path: string;
  staged: boolean;
}

/**
 * The working-tree commands the actions run. `planWorkingTreeDiscard` answers what a discard
 * question stands for, handed back with the discard it confirms.
 */
export type FileActionBackend = Pick<
  CommandWrappers,
  | "stageWorkingTreePaths"
  | "stageAllWorkingTreeChanges"
  | "unstageWorkingTreePaths"
  | "planWorkingTreeDiscard"
  | "discardWorkingTreePath"
  | "discardAllWorkingTreeChanges"
  | "untrackWorkingTreePaths"
  | "addWorkingTreePathToGitignore"
  | "createUnstagedStash"
  | "openMergeTool"
>;

export interface FileActionHost {
  repositoryPath(): string | null;
  runMutation(action: () => Promise<unknown>, onSuccess?: () => void): Promise<Entries | null>;
  applyConfirmedStaging(paths: readonly string[] | null, staged: boolean): void;
  confirm(text: string, options: ConfirmOptions): boolean | Promise<boolean>;
  /** The file the review diff shows, or none. */
  shownFile(): ShownFile | null;
  closeReview(): void;
  replaceStashes(stashes: StashEntry[]): void;
  markChanged(): void;
}

export const discardQuestion = (file: DraftFile): string =>
  `${file.entry.untracked ? "Delete the untracked file" : "Discard the unstaged changes in"} "${file.path}"? This cannot be undone.`;

export const DISCARD_ALL_QUESTION = "Discard all staged, unstaged, and untracked changes? Ignored files are preserved. This cannot be undone.";

export const untrackQuestion = (path: string, folder: boolean): string =>
  `Untrack ${folder ? "all tracked files in the folder" : "the file"} "${path}"? This stages their removal from the repository but keeps local files. Add an ignore rule separately to prevent tracking them again.`;

const baseName = (path: string): string => path.split("/").filter(Boolean).pop() ?? path;

export const discardFileDialog = (file: DraftFile): ConfirmOptions =>
  file.entry.untracked
    ? { title: "Delete untracked file", okLabel: `Delete ${baseName(file.path)}`, destructive: true }
    : { title: "Discard changes", okLabel: `Discard ${baseName(file.path)}`, destructive: true };

const DISCARD_ALL_DIALOG: ConfirmOptions = { title: "Discard all changes", okLabel: "Discard all changes", destructive: true };

const untrackDialog = (path: string, folder: boolean): ConfirmOptions => ({
  title: folder ? "Untrack folder" : "Untrack file",
  okLabel: `Untrack ${baseName(path)}`,
});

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

/** The unstaged side's question: how many it discards and keeps, which files, and that it is final. */
export function discardFilesText(question: DiscardFilesQuestion): string {
  const kept = question.kept > 0 ? `, keep ${question.kept} conflicted` : "";
  return paragraphs(`Discard ${question.files.length}${kept}?`, pathPreview(question.files.map((file) => file.path)), CANNOT_BE_UNDONE);
}

const CANNOT_BE_UNDONE = "This cannot be undone.";

export const DISCARD_FILES_DIALOG: ConfirmOptions = {
  title: "Discard all unstaged changes",
  okLabel: "Discard",
  destructive: true,
  consequence: CANNOT_BE_UNDONE,
};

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
      () => (staged ? backend.stageWorkingTreePaths({ path, paths: list }) : backend.unstageWorkingTreePaths({ path, paths: list })),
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
  async function askToDiscard(path: string, filePath: string | null, question: string, options: ConfirmOptions): Promise<DiscardAnswer> {
    let shown: string;
    try {
      shown = await backend.planWorkingTreeDiscard({ path, filePath });
    } catch (failure) {
      return { failure };
    }
    return (await host.confirm(question, options)) ? { shown } : null;
  }

  return {
    stagePaths: (paths: readonly string[], options: StageOptions = {}) => changeStaging(paths, true, options),
    unstagePaths: (paths: readonly string[], options: StageOptions = {}) => changeStaging(paths, false, options),

    async stageAll(): Promise<Entries | null> {
      const path = host.repositoryPath();
      if (path === null) return null;
      closeWhenShown(() => true);
      return host.runMutation(
        () => backend.stageAllWorkingTreeChanges({ path }),
        () => host.applyConfirmedStaging(null, true),
      );
    },

    async discardFile(file: DraftFile): Promise<Entries | null> {
      const path = host.repositoryPath();
      if (path === null) return null;
      const asked = await askToDiscard(path, file.path, discardQuestion(file), discardFileDialog(file));
      if (asked === null) return null;
      if ("failure" in asked) return host.runMutation(() => Promise.reject(asked.failure));
      closeWhenShown((shown) => shown.path === file.path);
      return host.runMutation(() => backend.discardWorkingTreePath({ path, filePath: file.path, expectedWorktree: asked.shown }));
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
        for (const file of targets) states.push(await backend.planWorkingTreeDiscard({ path, filePath: file.path }));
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
          await backend.discardWorkingTreePath({ path, filePath: file.path, expectedWorktree: states[index] });
        }
      });
    },

    async discardAll(): Promise<Entries | null> {
      const path = host.repositoryPath();
      if (path === null) return null;
      const asked = await askToDiscard(path, null, DISCARD_ALL_QUESTION, DISCARD_ALL_DIALOG);
      if (asked === null) return null;
      if ("failure" in asked) return host.runMutation(() => Promise.reject(asked.failure));
      closeWhenShown(() => true);
      return host.runMutation(() => backend.discardAllWorkingTreeChanges({ path, expectedWorktree: asked.shown }));
    },

    async untrack(target: string, folder: boolean): Promise<Entries | null> {
      const path = host.repositoryPath();
      if (path === null || !(await host.confirm(untrackQuestion(target, folder), untrackDialog(target, folder)))) return null;
      closeWhenShown(underAny([target]));
      return host.runMutation(() => backend.untrackWorkingTreePaths({ path, paths: [target] }));
    },

    async ignore(target: string): Promise<Entries | null> {
      const path = host.repositoryPath();
      if (path === null || target === ".gitignore") return null;
      return host.runMutation(() => backend.addWorkingTreePathToGitignore({ path, filePath: target }));
    },

    // The configured merge tool on a conflicted file; the working tree is read again after it.
    async mergeTool(target: string): Promise<Entries | null> {
      const path = host.repositoryPath();
      if (path === null) return null;
      return host.runMutation(() => backend.openMergeTool({ path, filePath: target }));
    },

    async stashUnstaged(): Promise<Entries | null> {
      const path = host.repositoryPath();
      if (path === null) return null;
      closeWhenShown((shown) => !shown.staged);
      return host.runMutation(async () => {
        host.replaceStashes(await backend.createUnstagedStash({ path, message: "" }));
        host.markChanged();
      });
    },
  };
}

export type FileActions = ReturnType<typeof createFileActions>;
