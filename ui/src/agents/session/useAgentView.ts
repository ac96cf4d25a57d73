// What an agent tab's view holds of its runtime, whichever the agent: the runtime's snapshot,
// the composer's text (kept by the runtime while the tab is hidden), sending (which follows the
// conversation's bottom again) and the callbacks its cards, queue and composer hand back.
import { useCallback, useRef, useState, useSyncExternalStore } from "react";
import type { QueuedMessage } from "../claude/claudeQueue";
import type { SessionSnapshot } from "./agentSessionRuntime";
import type { SessionConversation } from "./sessionState";

export interface ViewedRuntime<Snapshot> {
  subscribe(listener: () => void): () => void;
  getSnapshot(): Snapshot;
  draft: string;
  submit(text: string): unknown;
  setInlineVisible(requestId: string, visible: boolean): void;
  refreshTurnChanges(): Promise<void>;
  reportError(message: string): void;
  stop(): Promise<void>;
  steer(queuedId?: string): Promise<void>;
  removeQueued(id: string): void;
  editQueued(id: string): void;
  finishEditing(text: string): void;
}

export function useAgentView<Snapshot extends SessionSnapshot<SessionConversation, QueuedMessage>>(controller: ViewedRuntime<Snapshot>) {
  const snapshot = useSyncExternalStore(controller.subscribe, controller.getSnapshot, controller.getSnapshot);
  const composer = useRef<HTMLTextAreaElement>(null);
  const [draft, setDraft] = useState(() => controller.draft);
  const [follow, setFollow] = useState(0);
  const changeDraft = (text: string) => {
    controller.draft = text;
    setDraft(text);
  };
  const send = (text: string) => {
    controller.submit(text);
    setFollow((count) => count + 1);
  };
  // A comment on selected text goes out as the next message where the reader is: no scrolling.
  const comment = useCallback((text: string) => void controller.submit(text), [controller]);
  const focusComposer = useCallback(() => composer.current?.focus(), []);
  const onVisible = useCallback((requestId: string, shown: boolean) => controller.setInlineVisible(requestId, shown), [controller]);
  const onChangesApplied = useCallback(() => void controller.refreshTurnChanges(), [controller]);
  const reportError = useCallback((message: string) => controller.reportError(message), [controller]);
  const { conversation } = snapshot;
  const pendingIds = new Set(conversation.pending.map((interaction) => interaction.id));
  /** What the queue under the conversation takes, whichever the agent. */
  const queueProps = {
    queue: snapshot.queue,
    editing: snapshot.editing,
    turnRunning: conversation.sending,
    onRemove: (id: string) => controller.removeQueued(id),
    onEdit: (id: string) => controller.editQueued(id),
    onEdited: (text: string) => controller.finishEditing(text),
    onSteer: (id: string) => void controller.steer(id),
  };
  /** What the composer takes, whichever the agent. */
  const composerProps = {
    textRef: composer,
    draft,
    onDraft: changeDraft,
    turnRunning: conversation.sending,
    onSend: send,
    onStop: () => void controller.stop(),
    onSteerFirst: () => void controller.steer(),
    onAttachmentError: reportError,
  };
  return { snapshot, send, comment, followRequest: follow + snapshot.scrollRequests, focusComposer, onVisible, onChangesApplied, pendingIds, queueProps, composerProps, draft };
}
