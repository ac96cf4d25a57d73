// An approval request of an agent: what it wants to do and why, the tool and its target, the
// command, and its answers (Claude's three unless given) with their Ctrl/Cmd digits; below them
// the steer field.
import type { RefObject } from "react";
import type { Interaction } from "../conversation/conversationTypes";
import { claudeApprovalChoices } from "./claudeAnswers";

export interface CardChoice {
  label: string;
  /** The digit of its Ctrl/Cmd shortcut, or null for none. */
  shortcut: number | null;
  result: unknown;
}
import { ShortcutButton } from "./ShortcutButton";
import { SteerField } from "./SteerField";

export interface ApprovalCardProps {
  interaction: Interaction;
  busy: boolean;
  onAnswer(result: unknown): void;
  /** Absent where the view offers no steering. */
  onSteer?: (text: string) => void;
  steerRef: RefObject<HTMLInputElement | null>;
  /** The answers offered; Claude's by default. */
  choices?: (interaction: Interaction) => CardChoice[];
}

export function ApprovalCard({ interaction, busy, onAnswer, onSteer, steerRef, choices = claudeApprovalChoices }: ApprovalCardProps) {
  return (
    <>
      {interaction.description && <p className="claude-card-text">{interaction.description}</p>}
      {interaction.details.length > 0 && (
        <dl className="claude-card-details">
          {interaction.details.map((detail) => (
            <div key={detail.label}>
              <dt>{detail.label}</dt>
              <dd>{detail.value}</dd>
            </div>
          ))}
        </dl>
      )}
      {interaction.command && <code className="claude-card-command">{interaction.command}</code>}
      <div className="claude-card-buttons">
        {choices(interaction).map((choice, index) => (
          <ShortcutButton key={choice.label} digit={choice.shortcut} label={choice.label} primary={index === 0} disabled={busy} onClick={() => onAnswer(choice.result)} />
        ))}
      </div>
      {onSteer && <SteerField agent={interaction.provider} inputRef={steerRef} disabled={busy} onSteer={onSteer} />}
    </>
  );
}
