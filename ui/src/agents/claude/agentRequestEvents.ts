// Which of the column's window events an agent tab takes: text sent to the agent column for
// its agent and this tab (a request without a tab yet goes to the agent's active tab of its
// repository), and the cancellation of a request it took.
import type { AgentRequestOptions, SendToTerminalDetail } from "../requests/agentEvents";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { objectOf, textOf } from "./json";

export interface TabIdentity {
  tabId: number;
  repositoryPath: string;
  active: boolean;
}

export interface TakenRequest {
  text: string;
  requestId: string | null;
  requestOptions?: Partial<AgentRequestOptions>;
  preserveScroll: boolean;
}

export function sentToTab(detail: unknown, tab: TabIdentity, agent: AgentKind = "claude"): TakenRequest | null {
  const fields = objectOf(detail) as Partial<Record<keyof SendToTerminalDetail, unknown>> | null;
  if (!fields || fields.target !== "side" || fields.agent !== agent) return null;
  const text = textOf(fields.text);
  if (text === null || text.trim() === "") return null;
  const forTab = fields.agentTabId === tab.tabId || ((fields.agentTabId === null || fields.agentTabId === undefined) && fields.repositoryPath === tab.repositoryPath && tab.active);
  if (!forTab) return null;
  const options = objectOf(fields.requestOptions);
  const requestOptions: Partial<AgentRequestOptions> | undefined = options
    ? { ...(options.effort === "low" ? { effort: "low" as const } : {}), ...(options.modelPreference === "economy" ? { modelPreference: "economy" as const } : {}) }
    : undefined;
  return { text, requestId: textOf(fields.requestId), requestOptions, preserveScroll: fields.preserveScroll === true };
}

/** The request id a cancellation names for this tab, or null. */
export function cancelledForTab(detail: unknown, tabId: number, taken: ReadonlySet<string>, agent: AgentKind = "claude"): string | null {
  const fields = objectOf(detail);
  const requestId = textOf(fields?.requestId);
  if (!fields || requestId === null || fields.agent !== agent) return null;
  return fields.agentTabId === tabId || (fields.agentTabId === null && taken.has(requestId)) ? requestId : null;
}
