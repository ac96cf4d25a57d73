// Running the actions on one agent change from a card: the backend calls of hunkActions.ts,
// the button states ("Staging…", then "Staged"), the notice, and the turn changes read again.
import { useContext, useState } from "react";
import { ConversationActionsContext } from "./conversationActions";
import { ConversationBackendContext } from "./conversationBackend";
import type { HunkActionDeps, HunkActionOutcome } from "./hunkActions";

export type HunkActionKind = "stage" | "stageFile" | "revert";

export interface HunkActionState {
  pending: HunkActionKind | null;
  staged: boolean;
  notice: string | null;
  run(kind: HunkActionKind, action: (deps: HunkActionDeps) => Promise<HunkActionOutcome>, filePath: string): Promise<void>;
}

export function useHunkActions(onBusy: (busy: boolean) => void): HunkActionState {
  const actions = useContext(ConversationActionsContext);
  const backend = useContext(ConversationBackendContext);
  const [pending, setPending] = useState<HunkActionKind | null>(null);
  const [staged, setStaged] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);

  const run = async (kind: HunkActionKind, action: (deps: HunkActionDeps) => Promise<HunkActionOutcome>, filePath: string) => {
    const repositoryPath = actions.repositoryPath;
    const deps: HunkActionDeps = {
      readPatch: (path) => backend.readPatch(repositoryPath, path),
      applyHunk: (args) => backend.applyWorkingTreeHunk({ path: repositoryPath, staged: false, ...args }),
      stagePaths: (paths) => backend.stageWorkingTreePaths({ path: repositoryPath, paths }),
      confirm: (text) => backend.confirm(text),
    };
    onBusy(true);
    setPending(kind);
    setNotice(null);
    try {
      const outcome = await action(deps);
      if (outcome.kind === "cancelled") return;
      if (outcome.kind === "failed") {
        actions.reportError(outcome.error);
        setNotice(outcome.text ?? null);
      } else {
        setNotice(outcome.text);
        if (outcome.kind === "done" && kind !== "revert") setStaged(true);
        if (outcome.kind === "done" && kind === "revert") void actions.openFile({ path: filePath });
      }
      actions.changesApplied();
    } finally {
      setPending(null);
      onBusy(false);
    }
  };

  return { pending, staged, notice, run };
}
