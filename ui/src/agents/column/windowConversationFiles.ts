// The window's side of opening a conversation's file: the backend's patch for the hunk check,
// the repository tabs, the working tree and the review of the draft.
import { queryWorkingTreeFilePatch } from "../../ipc";
import { reviewDiff } from "../../review/reviewController";
import { workingTree } from "../../store/repositoryControllers";
import { workspace } from "../../store/workspace";
import { samePath, type ConversationFileHost } from "./conversationFiles";

const activeIs = (repositoryPath: string): boolean => {
  const active = workspace.getState().activeRepository;
  return active !== null && samePath(active.path, repositoryPath);
};

export const windowConversationFiles: ConversationFileHost = {
  hunkCount: async (repositoryPath, filePath, staged) => {
    const answer = await queryWorkingTreeFilePatch({ path: repositoryPath, filePath, staged, whitespace: "show", contextLines: 3, generation: 0 });
    return answer.patch.lines.filter((line) => line.kind === "hunk").length;
  },
  // Like going to a worktree: its tab when one is open, else it opens as a tab.
  showRepository: async (repositoryPath) => {
    if (activeIs(repositoryPath)) return true;
    const tab = workspace.getState().tabs.find((candidate) => samePath(candidate.path, repositoryPath));
    try {
      if (tab) workspace.activateTab(tab.path);
      else await workspace.openRepositoryPath(repositoryPath);
    } catch {
      // The open failure is shown by the workspace itself.
      return false;
    }
    return activeIs(repositoryPath);
  },
  refreshWorkingTree: () => workingTree.refresh(false),
  // The draft's file: the draft is selected so the review panel and the overlay agree.
  openInReview: ({ line, ...target }) => {
    if (!workspace.getState().selection.draftSelected) workspace.select({ kind: "draftSelected" });
    void reviewDiff.open(target, line ?? null);
  },
};
