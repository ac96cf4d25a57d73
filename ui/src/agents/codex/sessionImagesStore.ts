// The image paths each user message of a Codex conversation was sent with, so that a resumed
// conversation shows them again: "vellumark:agent-session-images", keyed by the conversation's
// folder, agent and id, the last 100 per conversation.
import { storageGetJson, storageSetJson } from "../../preferences/storage";
import { aliasKey } from "../workspace/agentStoredState";
import { arrayOf, objectOf, textOf } from "../claude/json";

export const SESSION_IMAGES_KEY = "vellumark:agent-session-images";
const KEPT = 100;

interface SentImages {
  text: string;
  paths: string[];
}

function recordsOf(value: unknown): SentImages[] {
  return arrayOf(value).flatMap((item) => {
    const entry = objectOf(item);
    const text = textOf(entry?.text);
    const paths = arrayOf(entry?.paths).filter((path): path is string => typeof path === "string");
    return text !== null ? [{ text, paths }] : [];
  });
}

/** The paths stored for messages of this text (trimmed), each once. */
export function readSessionImages(path: string, conversationId: string, text: string): string[] {
  const records = recordsOf(objectOf(storageGetJson(SESSION_IMAGES_KEY))?.[aliasKey(path, "codex", conversationId)]);
  const wanted = text.trim();
  return [...new Set(records.filter((record) => record.text.trim() === wanted).flatMap((record) => record.paths))];
}

export function storeSessionImages(path: string, conversationId: string, text: string, paths: readonly string[]): void {
  if (paths.length === 0) return;
  const all = objectOf(storageGetJson(SESSION_IMAGES_KEY)) ?? {};
  const key = aliasKey(path, "codex", conversationId);
  const kept = [...recordsOf(all[key]), { text, paths: [...paths] }].slice(-KEPT);
  storageSetJson(SESSION_IMAGES_KEY, { ...all, [key]: kept });
}
