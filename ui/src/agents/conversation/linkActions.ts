// What a click on a link of a reply does. Ctrl or Cmd reveals a repository file instead of
// opening it; a local file outside the repository is only ever revealed.
import type { CommandWrappers } from "../../ipc/commandWrappers";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { linkTarget, unopenableLinkText } from "./linkTargets";

export interface FileOpenRequest {
  /** Repository-relative. */
  path: string;
  line?: number | null;
  hunkIndex?: number | null;
}

export type LinkActionDeps = Pick<CommandWrappers, "openExternalUrl" | "revealLocalFile" | "revealWorktreeFile"> & {
  /** Opens the file in the review; absent where the view cannot open files. */
  openFile?: (request: FileOpenRequest) => unknown;
  /** A notice shown under the conversation. */
  notify(text: string): void;
  /** A backend failure. */
  reportError(error: unknown): void;
};

export function followLink(href: string, reveal: boolean, agent: AgentKind, repositoryPath: string, deps: LinkActionDeps): void {
  const target = linkTarget(href, repositoryPath);
  const settle = (action: Promise<unknown>) => void action.catch(deps.reportError);
  switch (target.kind) {
    case "web":
      settle(deps.openExternalUrl(target.url));
      return;
    case "repositoryFile":
      if (reveal) settle(deps.revealWorktreeFile({ path: repositoryPath, filePath: target.path }));
      else if (deps.openFile) deps.openFile({ path: target.path, line: target.line });
      else deps.notify(unopenableLinkText(agent));
      return;
    case "localFile":
      settle(deps.revealLocalFile({ path: target.path }));
      return;
    case "anchor":
      return;
    case "unsupported":
      deps.notify(unopenableLinkText(agent));
  }
}
