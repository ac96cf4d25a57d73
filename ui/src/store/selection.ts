// The selection shared by the history, review and working-tree views.

export interface RepositorySelection {
  selectedCommitId: string | null;
  selectedCommitIds: ReadonlySet<string>;
  anchorId: string | null;
  draftSelected: boolean;
  draftFileStaged: boolean;
  selectedStash: string | null;
  comparison: unknown | null;
  reviewParent: string | null;
  reviewFile: string | null;
  byHand: boolean;
}

export const INITIAL_SELECTION: RepositorySelection = {
  selectedCommitId: null,
  selectedCommitIds: new Set(),
  anchorId: null,
  draftSelected: false,
  draftFileStaged: false,
  selectedStash: null,
  comparison: null,
  reviewParent: null,
  reviewFile: null,
  byHand: false,
};

export type SelectionTransition =
  | { kind: "commitSelected"; id: string }
  | { kind: "commitRangeSelected"; target: string; anchor: string | null; ids: readonly string[] }
  | { kind: "commitSelectionToggled"; id: string }
  | { kind: "draftSelected" }
  | { kind: "stashSelected"; stash: string }
  | { kind: "comparisonStarted"; review: unknown }
  | { kind: "reviewContextCleared" }
  | { kind: "reset" };

function withoutReviewContext(state: RepositorySelection): RepositorySelection {
  return { ...state, comparison: null, draftSelected: false, reviewParent: null, selectedStash: null };
}

export function transitionSelection(state: RepositorySelection, action: SelectionTransition): RepositorySelection {
  switch (action.kind) {
    case "commitSelected":
      return {
        ...withoutReviewContext(state),
        byHand: true,
        selectedCommitIds: new Set([action.id]),
        selectedCommitId: action.id,
        anchorId: action.id,
      };
    case "commitRangeSelected":
      return {
        ...withoutReviewContext(state),
        byHand: true,
        selectedCommitIds: new Set(action.ids),
        selectedCommitId: action.target,
        anchorId: action.anchor,
      };
    case "commitSelectionToggled": {
      const ids = new Set(state.selectedCommitIds);
      if (ids.has(action.id) && ids.size > 1) ids.delete(action.id);
      else ids.add(action.id);
      return {
        ...withoutReviewContext(state),
        byHand: true,
        selectedCommitIds: ids,
        selectedCommitId: action.id,
        anchorId: state.anchorId ?? state.selectedCommitId ?? action.id,
      };
    }
    case "draftSelected":
      return {
        ...state,
        comparison: null,
        draftSelected: true,
        byHand: false,
        selectedCommitIds: new Set(),
        selectedCommitId: null,
        selectedStash: null,
        anchorId: null,
      };
    case "stashSelected":
      return {
        ...state,
        comparison: null,
        draftSelected: false,
        selectedCommitIds: new Set(),
        reviewParent: null,
        anchorId: null,
        byHand: false,
        selectedStash: action.stash,
      };
    case "comparisonStarted":
      return { ...withoutReviewContext(state), byHand: false, comparison: action.review };
    case "reviewContextCleared":
      return withoutReviewContext(state);
    case "reset":
      return INITIAL_SELECTION;
  }
}
