// The plan dialog wired to the window: the branch menu opens it through the window event
// "vellumark:edit-rebase-plan", and it closes when another repository comes to the front.
import { useSyncExternalStore } from "react";
import { actionHost } from "../actions/windowHost";
import { executeInteractiveRebaseTodo, planInteractiveRebaseTodo } from "../ipc";
import { workspace } from "../store/workspace";
import { PlanDialogStore, type PlanDialogState } from "./planDialogStore";
import { EDIT_REBASE_PLAN_EVENT } from "../shell/windowEvents";


export const rebasePlan = new PlanDialogStore(actionHost, { planInteractiveRebaseTodo, executeInteractiveRebaseTodo });

window.addEventListener(EDIT_REBASE_PLAN_EVENT, (event) => {
  const detail = (event as CustomEvent<{ branch?: unknown }>).detail;
  if (typeof detail?.branch === "string") void rebasePlan.open(detail.branch);
});

workspace.subscribe(() => {
  const shown = rebasePlan.getState();
  if (shown !== null && workspace.getState().activeRepository?.path !== shown.path) rebasePlan.close();
});

/** Asks the history workspace for the plan dialog of the checked-out branch at `tip`. */
export function openRebasePlan(branch: string, tip: string): void {
  window.dispatchEvent(new CustomEvent(EDIT_REBASE_PLAN_EVENT, { detail: { branch, tip } }));
}

export function useRebasePlan(): PlanDialogState | null {
  return useSyncExternalStore(rebasePlan.subscribe, rebasePlan.getState, rebasePlan.getState);
}
