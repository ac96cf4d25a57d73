// The flows of fast-forward and merge: a fast-forward planned and confirmed, a merge previewed
// in the pane or run at once from a menu entry (which is its confirmation), into the
// checked-out branch or into another local branch. Each runs in the frame of actionFrame.ts.
import type { CommandWrappers } from "../ipc/commandWrappers";
import { checkedOutBranchName, runRepositoryAction, type ActionDialogs, type ActionDone, type ActionHost } from "./actionFrame";
import type { MergeMode, MergePlan } from "./mergeRecords";
import {
  fastForwardConfirmation,
  fastForwardDirtyNotice,
  fastForwardImpossibleNotice,
  fastForwardMessage,
  mergeIntoBranchMessage,
  mergeMessage,
  previewButton,
  type MergePreview,
} from "./mergeTexts";

/** The backend commands the flows call, with the arguments their rows name. */
export type MergeActionBackend = Pick<
  CommandWrappers,
  "planFastForward" | "executeFastForward" | "planMerge" | "executeMerge" | "planMergeIntoBranch" | "executeMergeIntoBranch"
>;

/** The open merge preview, held beside the workspace. */
export interface MergePreviewControl {
  current(): MergePreview | null;
  open(preview: MergePreview): void;
  close(): void;
}

export interface MergeActionDependencies {
  host: ActionHost;
  backend: MergeActionBackend;
  dialogs: ActionDialogs;
  preview: MergePreviewControl;
  /** Closes the review and forgets the selected stash. */
  clearReview(): void;
}

/** Where a merge goes: the checked-out branch (destination null) or another local branch. */
export interface MergeRequest {
  source: string;
  destination: string | null;
}

export function fastForwardTo(deps: MergeActionDependencies, target: string, label: string): Promise<void> {
  const { backend, dialogs } = deps;
  return runRepositoryAction(deps.host, async (path) => {
    const plan = await backend.planFastForward({ path, target });
    if (plan.dirtyPaths.length > 0) return noticeOnly(dialogs, fastForwardDirtyNotice(plan.dirtyPaths));
    if (!plan.fastForwardPossible) return noticeOnly(dialogs, fastForwardImpossibleNotice(plan, label));
    if (!(await dialogs.confirm(fastForwardConfirmation(plan, label), { title: "Fast-forward", okLabel: `Fast-forward ${plan.branch}` }))) return null;
    const result = await backend.executeFastForward({ path, target: plan.target, expectedHead: plan.head, expectedTarget: plan.target });
    return { repository: result.repository, select: { kind: "commit", id: result.commit }, message: fastForwardMessage(plan.branch, label, result.commit) };
  });
}

const planFor = (backend: MergeActionBackend, path: string, request: MergeRequest): Promise<MergePlan> =>
  request.destination === null
    ? backend.planMerge({ path, target: request.source })
    : backend.planMergeIntoBranch({ path, destination: request.destination, source: request.source });

/** Plans the merge and opens the preview pane on it. */
export function previewMerge(deps: MergeActionDependencies, request: MergeRequest): Promise<void> {
  return runRepositoryAction(deps.host, async (path) => {
    const plan = await planFor(deps.backend, path, request);
    deps.clearReview();
    deps.preview.open({ path, branch: request.source, destination: request.destination, checkedOut: checkedOutBranchName(deps.host), plan });
    return null;
  });
}

// Executes what the plan saw and says what happened; the preview closes and the result is
// selected (a merge into another branch leaves HEAD and the selection where they are).
async function executePlanned(deps: MergeActionDependencies, path: string, request: MergeRequest, plan: MergePlan, mode: MergeMode): Promise<ActionDone> {
  const { backend } = deps;
  const expected = { expectedHead: plan.head, expectedTarget: plan.target, mode };
  if (request.destination !== null) {
    const result = await backend.executeMergeIntoBranch({ path, destination: request.destination, source: request.source, ...expected });
    deps.preview.close();
    deps.clearReview();
    return { repository: result.repository, select: null, message: mergeIntoBranchMessage(request.source, request.destination) };
  }
  const result = await backend.executeMerge({ path, target: plan.targetName, sourceName: request.source, ...expected });
  deps.preview.close();
  deps.clearReview();
  return {
    repository: result.repository,
    select: { kind: "commit", id: result.commit },
    message: mergeMessage(request.source, result.repository.repositoryState),
  };
}

/** A mode entry of a merge submenu: planned and executed at once. */
export function mergeNow(deps: MergeActionDependencies, request: MergeRequest, mode: MergeMode): Promise<void> {
  return runRepositoryAction(deps.host, async (path) => {
    const plan = await planFor(deps.backend, path, request);
    return executePlanned(deps, path, request, plan, mode);
  });
}

/** The preview pane's button: the merge the pane shows, in mode "default". */
export function mergePreviewed(deps: MergeActionDependencies): Promise<void> {
  const preview = deps.preview.current();
  if (!preview || preview.path !== deps.host.repository()?.path || !previewButton(preview, deps.host.pending()).enabled) return Promise.resolve();
  const request = { source: preview.branch, destination: preview.destination };
  return runRepositoryAction(deps.host, (path) => executePlanned(deps, path, request, preview.plan, "default"));
}

/** Closing the preview waits for nothing: it is refused while an action runs. */
export function closePreview(deps: MergeActionDependencies): void {
  if (deps.host.pending()) return;
  deps.preview.close();
}

async function noticeOnly(dialogs: ActionDialogs, text: string): Promise<null> {
  await dialogs.notice(text);
  return null;
}
