// The blame investigation wired to the window: the history jumps to the blamed commit, and the
// remembered review comes back by its own selection.
import { DRAFT_ROW_ID, STASH_ROW_PREFIX } from "../../history/graph/graphConstants";
import { historyList } from "../../history/list/historyController";
import { workspace } from "../../store/workspace";
import { reviewDiff } from "../reviewController";
import { blameInvestigation } from "./blameInvestigation";

const unmodified = { shift: false, toggle: false };

/** A click on the blame of `line` (its number as shown): follow `commit`'s edit of `filePath` at `blamedLine`. */
export function investigateBlame(commit: string, filePath: string, blamedLine: number, line: number, scrollTop: number): void {
  const repositoryPath = workspace.getState().activeRepository?.path;
  const file = reviewDiff.getState().file;
  if (!repositoryPath || !file) return;
  blameInvestigation.follow({ repositoryPath, selection: workspace.getState().selection, file, scrollTop, line }, { commit, filePath, line: blamedLine });
  reviewDiff.close();
  void historyList.jumpTo(commit).then((found) => {
    if (!found) blameInvestigation.settle();
  });
}

/** "Back to start": the remembered selection, file, side and scroll come back. */
export function backToInvestigationStart(): void {
  const start = blameInvestigation.back();
  if (!start) return;
  const selection = start.selection;
  if (selection.draftSelected) historyList.selectRow(DRAFT_ROW_ID, unmodified, true);
  else if (selection.selectedStash !== null) historyList.selectRow(STASH_ROW_PREFIX + selection.selectedStash, unmodified, true);
  else if (selection.comparison !== null) workspace.select({ kind: "comparisonStarted", review: selection.comparison });
  else if (selection.selectedCommitId !== null) void historyList.jumpTo(selection.selectedCommitId);
  else blameInvestigation.settle();
}
