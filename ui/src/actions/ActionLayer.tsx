// The planned actions' layer over the repository view: the open commit menu, the question an
// action waits on, and the window's undo and redo keys while a repository is shown.
import { useEffect } from "react";
import { ActionDialog } from "./ActionDialog";
import { actionDialogs, installUndoRedoShortcut, menuKey, useCommitMenu } from "./actionsController";
import { CommitMenu } from "./CommitMenu";
import { RemoteDialog } from "../sync/RemoteDialog";
import { WorktreeSwitchDialog } from "../sync/WorktreeSwitchDialog";

export function ActionLayer() {
  const menu = useCommitMenu();
  useEffect(() => installUndoRedoShortcut(), []);
  return (
    <>
      {menu && <CommitMenu key={menuKey(menu)} menu={menu} />}
      <ActionDialog queue={actionDialogs} />
      <RemoteDialog />
      <WorktreeSwitchDialog />
    </>
  );
}
