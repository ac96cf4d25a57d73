// Where the user writes to Claude: the shared composer, with images as attachment lines of the
// text and nothing sent while the session starts.
import { AgentComposer, type AgentComposerProps } from "../composer/AgentComposer";

export function ClaudeComposer({ starting, ...props }: Omit<AgentComposerProps, "agent"> & { starting: boolean }) {
  return <AgentComposer agent="claude" slashLabel="Claude commands and skills" sendHeld={starting} {...props} />;
}
