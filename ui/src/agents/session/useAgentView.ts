// What an agent tab's view holds of its runtime, whichever the agent: the runtime's snapshot,
// the composer's text (kept by the runtime while the tab is hidden), sending (which follows the
// conversation's bottom again) and the callbacks its cards and composer hand back.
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
  const focusComposer = useCallback(() => composer.current?.focus(), []);
  const onVisible = useCallback((requestId: string, shown: boolean) => controller.setInlineVisible(requestId, shown), [controller]);
  const onChangesApplied = useCallback(() => void controller.refreshTurnChanges(), [controller]);
  const reportError = useCallback((message: string) => controller.reportError(message), [controller]);
  const pendingIds = new Set(snapshot.conversation.pending.map((interaction) => interaction.id));
  return { snapshot, composer, draft, changeDraft, send, followRequest: follow + snapshot.scrollRequests, focusComposer, onVisible, onChangesApplied, reportError, pendingIds };
}
