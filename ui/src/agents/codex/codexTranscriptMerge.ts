// Codex's stored conversation laid over what the live stream showed: a shown message is brought
// up to date when the transcript has a longer text, another sub-agent state or a different
// activity; activities and role-and-text pairs the stream missed are added.
import type { AgentMessage } from "../../ipc/generated/commandResults";
import type { Activity, ActivityKind, ConversationMessage } from "../conversation/conversationTypes";
import { itemStatus } from "./codexItems";

// A user text names its images in tags such as <image path="/tmp/a.png"> (closed or not).
const IMAGE_TAG = /<image\b[^>]*?\bpath="([^"]*)"[^>]*>(?:\s*<\/image>)?/g;

/** The user's text without its image tags, with one attachment line per image (tags, message, stored). */
export function userTranscriptText(text: string, imagePaths: readonly string[], storedImages: readonly string[]): string {
  const tagged: string[] = [];
  const bare = text.replace(IMAGE_TAG, (_tag, path: string) => {
    tagged.push(path);
    return "";
  });
  const paths = [...new Set([...tagged, ...imagePaths, ...storedImages])].filter((path) => path !== "");
  return [bare.trim(), ...paths.map((path) => `[Attached image: ${path}]`)].filter((line) => line !== "").join("\n");
}

const filled = (text: string | null): string | undefined => (text !== null && text.trim() !== "" ? text : undefined);

function activityOf(message: AgentMessage): Activity {
  const kind: ActivityKind = message.activityKind === "compaction" ? "compaction" : message.activityKind === "fileChange" ? "fileChange" : "command";
  const files = message.activityFiles.map((file) => ({ path: file.path, additions: file.additions, deletions: file.deletions }));
  return {
    id: message.id,
    kind,
    // A later record of the same item may leave a field blank: it then adds nothing.
    ...(kind === "command" ? { command: filled(message.activityTitle) } : { title: filled(message.activityTitle) }),
    detail: filled(message.activityDetail),
    output: filled(message.activityOutput),
    status: message.activityStatus === null ? "completed" : itemStatus(message.activityStatus),
    files: files.length > 0 ? files : undefined,
  };
}

export function fromCodexTranscript(message: AgentMessage, storedImages: (text: string) => readonly string[]): ConversationMessage | null {
  const agent = message.agentLabel ? { provider: "codex" as const, label: message.agentLabel } : undefined;
  const shared = { occurredAt: message.occurredAt || undefined, agent, observedAgentId: message.agentId ?? undefined, observedAgentActive: message.agentActive ?? undefined };
  if (message.role === "user") return { id: message.id, role: "user", text: userTranscriptText(message.text, message.imagePaths, storedImages(message.text)), ...shared };
  if (message.role === "assistant") return { id: message.id, role: "assistant", text: message.text, ...shared };
  if (message.role === "activity") return { id: message.id, role: "activity", text: "", ...shared, activity: activityOf(message) };
  return null;
}

/** Field by field: what the transcript knows wins, what it lacks is kept. */
function mergedActivity(shown: Activity, incoming: Activity): Activity {
  const known = Object.fromEntries(Object.entries(incoming).filter(([, value]) => value !== undefined));
  return { ...shown, ...known };
}

const sameActivity = (left: Activity | undefined, right: Activity | undefined): boolean => JSON.stringify(left ?? null) === JSON.stringify(right ?? null);

export function mergeCodexTranscript(shown: readonly ConversationMessage[], transcript: readonly AgentMessage[], storedImages: (text: string) => readonly string[]): ConversationMessage[] {
  const incoming = new Map<string, ConversationMessage>();
  for (const record of transcript) {
    const message = fromCodexTranscript(record, storedImages);
    if (!message) continue;
    const earlier = incoming.get(message.id);
    incoming.set(message.id, earlier?.activity && message.activity ? { ...earlier, ...message, activity: mergedActivity(earlier.activity, message.activity) } : message);
  }
  const merged = shown.map((message) => {
    const update = incoming.get(message.id);
    if (!update) return message;
    incoming.delete(message.id);
    const longer = update.text.length > message.text.length;
    const stateChanged = update.observedAgentActive !== undefined && update.observedAgentActive !== message.observedAgentActive;
    const activity = message.activity && update.activity ? mergedActivity(message.activity, update.activity) : (message.activity ?? update.activity);
    if (!longer && !stateChanged && sameActivity(activity, message.activity)) return message;
    return { ...message, text: longer ? update.text : message.text, observedAgentActive: update.observedAgentActive ?? message.observedAgentActive, activity };
  });
  for (const message of incoming.values()) {
    const known = message.role === "activity" ? false : merged.some((other) => other.role === message.role && other.text.trim() === message.text.trim());
    if (!known) merged.push(message);
  }
  return merged;
}
