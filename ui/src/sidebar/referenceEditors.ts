// The one open branch or tag editor, and the banner a reference action waits on: the reset
// offered for a name that already exists, or the confirmation of a branch deleted with its
// worktree.
import { useSyncExternalStore } from "react";

export type EditorPlacement = "graph" | "sidebar";

export type BranchEditor = {
  type: "branch";
  mode: "create" | "rename" | "upstream";
  placement: EditorPlacement;
  /** The row it is drawn on; for rename and upstream also the branch's expected target. */
  commitId: string;
  branch: string;
  value: string;
  currentUpstream?: string | null;
  remoteBranches?: readonly string[];
};

export type TagEditor = {
  type: "tag";
  mode: "create" | "rename";
  placement: EditorPlacement;
  commitId: string;
  tag: string;
  expectedTarget: string | null;
  value: string;
  /** A line under the field, such as a resolved shorthand. */
  note?: string;
};

export type ReferenceEditor = BranchEditor | TagEditor;

export type ReferenceBanner =
  | { kind: "resetBranch"; path: string; branch: string; startPoint: string }
  | { kind: "deleteWorktree"; path: string; text: string; answer(confirmed: boolean): void };

export interface ReferenceUiState {
  editor: ReferenceEditor | null;
  banner: ReferenceBanner | null;
}

export function createReferenceUi() {
  let state: ReferenceUiState = { editor: null, banner: null };
  const listeners = new Set<() => void>();
  const set = (patch: Partial<ReferenceUiState>) => {
    state = { ...state, ...patch };
    for (const listener of listeners) listener();
  };
  return {
    getState: () => state,
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    /** Only one editor is open at a time: a new one replaces the old. */
    open: (editor: ReferenceEditor) => set({ editor }),
    close: () => set({ editor: null }),
    /** The typed value, kept while the editor stays the same one. */
    edit(value: string, note?: string): void {
      if (state.editor) set({ editor: { ...state.editor, value, ...(state.editor.type === "tag" ? { note } : {}) } });
    },
    showBanner: (banner: ReferenceBanner) => {
      if (state.banner?.kind === "deleteWorktree") state.banner.answer(false);
      set({ banner });
    },
    /** The worktree deletion's banner: true when the user chose to delete the worktree too. */
    askInBanner(path: string, text: string): Promise<boolean> {
      return new Promise((resolve) => {
        const answer = (confirmed: boolean) => {
          if (state.banner?.kind === "deleteWorktree" && state.banner.answer === answer) set({ banner: null });
          resolve(confirmed);
        };
        this.showBanner({ kind: "deleteWorktree", path, text, answer });
      });
    },
    dismissBanner(): void {
      const banner = state.banner;
      if (banner?.kind === "deleteWorktree") banner.answer(false);
      else set({ banner: null });
    },
  };
}

export type ReferenceUi = ReturnType<typeof createReferenceUi>;

export const referenceUi = createReferenceUi();

export function useReferenceUi(): ReferenceUiState {
  return useSyncExternalStore(referenceUi.subscribe, referenceUi.getState, referenceUi.getState);
}

/** The tag shorthand markers that ask the backend for the next version. */
export const hasTagShorthand = (value: string): boolean => value.includes("~+") || value.includes("˜+") || value.includes("~next");

/** "[new]" beside an upstream that no fetched remote branch has. */
export const isUnknownUpstream = (value: string, remoteBranches: readonly string[]): boolean => {
  const trimmed = value.trim();
  return trimmed !== "" && !remoteBranches.includes(trimmed);
};
