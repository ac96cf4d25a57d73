// The planned actions' layer over the repository view: the open commit menu and the question an
// action waits on.
import { ActionDialog } from "./ActionDialog";
import { actionDialogs, menuKey, useCommitMenu } from "./actionsController";
import { CommitMenu } from "./CommitMenu";
import { RemoteDialog } from "../sync/RemoteDialog";
import { WorktreeSwitchDialog } from "../sync/WorktreeSwitchDialog";

export function ActionLayer() {
  const menu = useCommitMenu();
  return (
    <>
      {menu && <CommitMenu key={menuKey(menu)} menu={menu} />}
      <ActionDialog queue={actionDialogs} />
      <RemoteDialog />
      <WorktreeSwitchDialog />
    </>
  );
}
