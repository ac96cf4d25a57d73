// The planned actions' layer over the repository view: the open commit menu and the remote and
// worktree-switch dialogs. The question an action waits on is the shell's (WindowDialog).
import { menuKey, useCommitMenu } from "./actionsController";
import { CommitMenu } from "./CommitMenu";
import { RemoteDialog } from "../sync/RemoteDialog";
import { WorktreeSwitchDialog } from "../sync/WorktreeSwitchDialog";

export function ActionLayer() {
  const menu = useCommitMenu();
  return (
    <>
      {menu && <CommitMenu key={menuKey(menu)} menu={menu} />}
      <RemoteDialog />
      <WorktreeSwitchDialog />
    </>
  );
}
