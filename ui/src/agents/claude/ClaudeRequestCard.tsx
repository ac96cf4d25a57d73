// The card of one request message in the conversation: pending, it offers its answers (and takes
// Ctrl/Cmd digits while on screen); answered, it shows how it ended. Held while its answer is on
// the way, with the error of an answer that failed.
import { useCallback, useRef, type ReactNode } from "react";
import type { Interaction } from "../conversation/conversationTypes";
import type { ConversationMessage } from "../conversation/conversationTypes";
import { MessageTime } from "../conversation/MessageTime";
import { ApprovalCard, type CardChoice } from "./ApprovalCard";
import { QuestionsCard } from "./QuestionsCard";
import { ResolvedRequest } from "./ResolvedRequest";
import { useRequestCard } from "./useRequestCard";

export interface RequestCardProps {
  message: ConversationMessage;
  pending: boolean;
  responding: boolean;
  error: string | null;
  onAnswer(result: unknown): void;
  onSteer?: (text: string) => void;
  onVisible(requestId: string, visible: boolean): void;
  focusComposer(): void;
  /** The answers of an approval; Claude's by default. */
  approvalChoices?: (interaction: Interaction) => CardChoice[];
  /** Shown under an answered card (Codex's "Only once"). */
  afterResolution?: ReactNode;
}

export function ClaudeRequestCard({ message, pending, responding, error, onAnswer, onSteer, onVisible, focusComposer, approvalChoices, afterResolution }: RequestCardProps) {
  const root = useRef<HTMLElement>(null);
  const steer = useRef<HTMLInputElement>(null);
  const interaction = message.interaction!;
  const focus = useCallback(() => (steer.current ? steer.current.focus() : focusComposer()), [focusComposer]);
  const visible = useCallback((shown: boolean) => onVisible(interaction.id, shown), [onVisible, interaction.id]);
  const open = pending && !message.resolution;
  useRequestCard(root, open, focus, visible);
  return (
    <section ref={root} className={`claude-card${open ? " is-pending" : ""}`} data-request-id={interaction.id} aria-label={interaction.title}>
      <header className="claude-card-head">
        <h3 className="claude-card-title">{interaction.title}</h3>
        {message.occurredAt && <MessageTime occurredAt={message.occurredAt} />}
      </header>
      {!open ? (
        <>
          <ResolvedRequest interaction={interaction} message={message} />
          {afterResolution}
        </>
      ) : interaction.kind === "input" ? (
        <QuestionsCard interaction={interaction} busy={responding} onAnswer={onAnswer} onSteer={onSteer} steerRef={steer} />
      ) : (
        <ApprovalCard interaction={interaction} busy={responding} onAnswer={onAnswer} onSteer={onSteer} steerRef={steer} choices={approvalChoices} />
      )}
      {open && responding && (
        <p className="claude-card-status" role="status">
          Sending response…
        </p>
      )}
      {open && error && (
        <p className="claude-card-error" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
