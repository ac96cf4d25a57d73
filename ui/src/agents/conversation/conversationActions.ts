// What the parts of a conversation can ask of the view that holds them: following links,
// opening files, reporting failures and notices, revising and acting on agent changes.
import { createContext } from "react";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import type { ConversationHunk } from "./conversationTypes";
import type { FileOpenRequest } from "./linkActions";

export interface ConversationActions {
  agent: AgentKind;
  repositoryPath: string;
  /** A turn runs: request cards show a spinner and a request's reply is held back. */
  working: boolean;
  followLink(href: string, reveal: boolean): void;
  /** Opens a repository file in the review; false when it could not be opened. */
  openFile(request: FileOpenRequest): Promise<boolean>;
  revealFile(filePath: string): void;
  reportError(error: unknown): void;
  notify(text: string): void;
  /** Opens the comment popover to revise an agent change; absent where revising is not offered. */
  revise?: (filePath: string, hunk: ConversationHunk, anchor: DOMRect | null) => void;
  /** A hunk action changed the working tree. */
  changesApplied(): void;
}

const nothing = () => undefined;

export const ConversationActionsContext = createContext<ConversationActions>({
  agent: "claude",
  repositoryPath: "",
  working: false,
  followLink: nothing,
  openFile: () => Promise.resolve(false),
  revealFile: nothing,
  reportError: nothing,
  notify: nothing,
  changesApplied: nothing,
});
