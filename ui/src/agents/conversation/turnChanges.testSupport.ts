// Working-tree status entries for the turn-change tests: an unstaged one-line change.
import type { WorkingTreeStatusEntry } from "../../ipc/generated/commandResults";
import { statusEntry as anyStatusEntry } from "../../repository/statusEntryFixture.testSupport";

export const statusEntry = (path: string, fields: Partial<WorkingTreeStatusEntry> = {}): WorkingTreeStatusEntry =>
  anyStatusEntry(path, { worktreeStatus: "M", unstagedAdditions: 1, unstagedDeletions: 1, ...fields });
