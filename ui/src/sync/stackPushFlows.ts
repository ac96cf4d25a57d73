// "Force push with rebased ancestors": the stack below a branch down to its published root,
// shown in the force-push prompt and pushed at once with a lease per branch.
import { snapshotKey } from "../store/snapshotKeys";
import type { StackPushPlan } from "../ipc/generated/commandArguments";
import { runRemoteAction, type SyncDependencies } from "./syncDependencies";
import { CHOOSE_ONE_REMOTE, STACK_REPOSITORY_CHANGED, stackPushedMessage, stackPushText } from "./remoteReferenceTexts";

const repositoryKey = (deps: SyncDependencies): string => {
  const repository = deps.host.repository();
  return repository ? snapshotKey(repository) : "";
};

/** Plans the stack of `branch` on `remote` (null: all remotes, which a stack cannot take). */
export function askStackPush(deps: SyncDependencies, branch: string, remote: string | null): Promise<void> {
  return runRemoteAction(deps, async (path) => {
    if (remote === null) throw new Error(CHOOSE_ONE_REMOTE);
    const plan = await deps.backend.planStackPush({ path, branch, remote });
    deps.prompts.set({
      pushRejected: null,
      forcePush: { path, branch, target: { kind: "stack", plan, seen: repositoryKey(deps) }, message: stackPushText(plan) },
    });
    return null;
  });
}

/** The prompt's confirmation: the repository must be as the plan saw it; the backend checks the rest. */
export async function pushStack(deps: SyncDependencies, path: string, plan: StackPushPlan, seen: string) {
  if (repositoryKey(deps) !== seen) throw new Error(STACK_REPOSITORY_CHANGED);
  const result = await deps.backend.executeStackPush({ path, expected: plan });
  return { repository: result.repository, select: null, message: stackPushedMessage(plan.branches.length, plan.remote) };
}
