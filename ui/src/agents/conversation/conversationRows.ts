// The conversation as the view lists it: activities of a delegated task nested under the task's
// card; while the agent works on a commit or pull-request request, its reply held back (the
// request's card shows a spinner instead); and which reply is revealed as it is written.
import type { ConversationMessage } from "./conversationTypes";
import { localCommandText } from "./localCommands";
import { parseMessageRequest } from "./recognisedMessages";
import { splitAttachmentMarkers } from "./attachments";

export interface ConversationRow {
  message: ConversationMessage;
  /** Activities whose `parentTaskId` names this row's activity. */
  children: ConversationRow[];
  /** A commit or pull-request request the agent is still working on. */
  requestRunning: boolean;
  /** The newest reply of the agent itself since the last user message, revealed as it is written. */
  animates: boolean;
}

/** The text a user message shows: its presentation text, the command a local command text stands for, else its text. */
export const visibleUserText = (message: ConversationMessage): string => message.presentationText ?? localCommandText(message.text) ?? message.text;

/** The shown text without its attachment markers. */
export const shownUserText = (message: ConversationMessage): string => splitAttachmentMarkers(visibleUserText(message)).text;

export function conversationRows(messages: readonly ConversationMessage[], working: boolean): ConversationRow[] {
  let lastUser = -1;
  messages.forEach((message, index) => {
    if (message.role === "user") lastUser = index;
  });
  let newestReply = -1;
  messages.forEach((message, index) => {
    if (index > lastUser && message.role === "assistant" && !message.agent) newestReply = index;
  });
  const holding = working && lastUser >= 0 && parseMessageRequest(shownUserText(messages[lastUser])) !== null;
  const taskIds = new Set(messages.flatMap((message) => (message.role === "activity" && message.activity ? [message.activity.id] : [])));
  const rows = new Map<string, ConversationRow>();
  const top: ConversationRow[] = [];
  const nested: { parent: string; row: ConversationRow }[] = [];
  messages.forEach((message, index) => {
    if (holding && index > lastUser && message.role === "assistant") return;
    const row: ConversationRow = { message, children: [], requestRunning: holding && index === lastUser, animates: index === newestReply && message.animate === true };
    const parent = message.activity?.parentTaskId;
    if (message.role === "activity" && parent && parent !== message.activity?.id && taskIds.has(parent)) nested.push({ parent, row });
    else top.push(row);
    if (message.activity) rows.set(message.activity.id, row);
  });
  for (const { parent, row } of nested) {
    const holder = rows.get(parent);
    // A cycle of parents would hide both; such rows stay at the top.
    if (holder && !holdsRow(row, holder)) holder.children.push(row);
    else top.push(row);
  }
  return top;
}

function holdsRow(row: ConversationRow, other: ConversationRow): boolean {
  return row === other || row.children.some((child) => holdsRow(child, other));
}
