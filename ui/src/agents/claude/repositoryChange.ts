// A turn changed the working tree of a repository: when it is the active one, its working tree
// is read again and every view of it is invalidated.
import { workingTree } from "../../store/repositoryControllers";
import { workspace } from "../../store/workspace";

const slashed = (path: string) => path.replaceAll("\\", "/");

export function repositoryChanged(repositoryPath: string): void {
  const active = workspace.getState().activeRepository?.path;
  if (active === undefined || slashed(active) !== slashed(repositoryPath)) return;
  void workingTree.refreshQuietly();
  workspace.invalidate("all");
}
