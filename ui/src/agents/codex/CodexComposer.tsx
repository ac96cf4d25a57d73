// Where the user writes to Codex: the shared composer, with its images kept apart for Codex's
// image paths (files still go as attachment lines), Enter held back while a request waits, and
// the chosen skill shown as "/" and its name with its remove button.
import type { CodexSkillSelection } from "../../ipc/generated/commandArguments";
import { AgentComposer, type AgentComposerProps } from "../composer/AgentComposer";
import type { ImageAttachment } from "../conversation/conversationTypes";

interface Props extends Omit<AgentComposerProps, "agent"> {
  /** The draft's images changed: they go with the next message. */
  onImages(images: readonly ImageAttachment[]): void;
  skill: CodexSkillSelection | null;
  onRemoveSkill(): void;
  requestPending: boolean;
}

export const removeSkillLabel = (name: string): string => `Remove ${name} skill`;

export function CodexComposer({ skill, onRemoveSkill, requestPending, ...props }: Props) {
  const chip = skill && (
    <div className="codex-composer-skill">
      <span className="codex-skill-chip" title={skill.path}>
        /{skill.name}
      </span>
      <button type="button" className="icon-button small" aria-label={removeSkillLabel(skill.name)} title={removeSkillLabel(skill.name)} onClick={onRemoveSkill}>
        ×
      </button>
    </div>
  );
  return <AgentComposer agent="codex" slashLabel="Codex skills" enterHeld={requestPending} sendable={skill !== null} beforeText={chip} {...props} />;
}
