// What a click on a link of a reply does. Ctrl or Cmd reveals a repository file instead of
// opening it; a local file outside the repository is only ever revealed.
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { linkTarget, unopenableLinkText } from "./linkTargets";

export interface FileOpenRequest {
  /** Repository-relative. */
  path: string;
  line?: number | null;
  hunkIndex?: number | null;
}

export interface LinkActionDeps {
  openExternalUrl(url: string): Promise<unknown>;
  revealLocalFile(path: string): Promise<unknown>;
  revealWorktreeFile(repositoryPath: string, filePath: string): Promise<unknown>;
  /** Opens the file in the review; absent where the view cannot open files. */
  openFile?: (request: FileOpenRequest) => unknown;
  /** A notice shown under the conversation. */
  notify(text: string): void;
  /** A backend failure. */
  reportError(error: unknown): void;
}

export function followLink(href: string, reveal: boolean, agent: AgentKind, repositoryPath: string, deps: LinkActionDeps): void {
  const target = linkTarget(href, repositoryPath);
  const settle = (action: Promise<unknown>) => void action.catch(deps.reportError);
  switch (target.kind) {
    case "web":
      settle(deps.openExternalUrl(target.url));
      return;
    case "repositoryFile":
      if (reveal) settle(deps.revealWorktreeFile(repositoryPath, target.path));
      else if (deps.openFile) deps.openFile({ path: target.path, line: target.line });
      else deps.notify(unopenableLinkText(agent));
      return;
    case "localFile":
      settle(deps.revealLocalFile(target.path));
      return;
    case "anchor":
      return;
    case "unsupported":
      deps.notify(unopenableLinkText(agent));
  }
}
