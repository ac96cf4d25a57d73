// Pushing the branch a hosting form needs on GitHub, and showing the repository as the push left it.
import { pushWorkflowBranch, type WorkflowBranchPushPlan } from "../ipc";
import type { RepositorySnapshot } from "../repository/types";
import { workspace } from "../store/workspace";

export async function pushPlannedBranch(path: string, plan: WorkflowBranchPushPlan): Promise<void> {
  const result = (await pushWorkflowBranch(path, plan)) as { repository?: RepositorySnapshot } | null;
  if (result?.repository) workspace.applyRepositorySnapshot(result.repository, true);
}
