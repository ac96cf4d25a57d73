// The settings each user message of a conversation was sent with, so that a restored
// conversation shows them again: "vellumark:agent-session-request-settings", keyed by the
// conversation's folder, agent and id, the last 100 per conversation.
import { storageGetJson, storageSetJson } from "../../preferences/storage";
import { aliasKey } from "../workspace/agentStoredState";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import type { RequestSetting } from "./claudeHistory";
import { arrayOf, objectOf, textOf } from "./json";

export const REQUEST_SETTINGS_KEY = "vellumark:agent-session-request-settings";
const KEPT = 100;

function settingsOf(value: unknown): RequestSetting[] {
  return arrayOf(value).flatMap((item) => {
    const entry = objectOf(item);
    const text = textOf(entry?.text);
    return entry && text !== null ? [{ text, model: textOf(entry.model), effort: textOf(entry.effort) }] : [];
  });
}

export function readRequestSettings(path: string, agent: AgentKind, conversationId: string): RequestSetting[] {
  return settingsOf(objectOf(storageGetJson(REQUEST_SETTINGS_KEY))?.[aliasKey(path, agent, conversationId)]);
}

export function storeRequestSettings(path: string, agent: AgentKind, conversationId: string, added: readonly RequestSetting[]): void {
  if (added.length === 0) return;
  const all = objectOf(storageGetJson(REQUEST_SETTINGS_KEY)) ?? {};
  const key = aliasKey(path, agent, conversationId);
  const kept = [...settingsOf(all[key]), ...added].slice(-KEPT);
  storageSetJson(REQUEST_SETTINGS_KEY, { ...all, [key]: kept });
}
