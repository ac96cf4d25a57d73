// A delegated sub-agent as its pill shows it: the label without the agent's prefix, in a colour
// of its own, with whether it still works.
export interface SubagentMark {
  /** The label without its "Claude · " or "Codex · " prefix. */
  name: string;
  label: string;
  running: boolean;
  hue: number;
}

// A 31-multiplier hash over the characters, folded onto 280 hues with the greens and cyans of
// 145 and above shifted by 80 so pills stay apart from the status colours.
export function pillHue(label: string): number {
  let hash = 0;
  for (let index = 0; index < label.length; index += 1) hash = (Math.imul(hash, 31) + label.charCodeAt(index)) >>> 0;
  const hue = hash % 280;
  return hue >= 145 ? hue + 80 : hue;
}

export const withoutAgentPrefix = (label: string): string => label.replace(/^(?:Claude|Codex) · /, "");

export function subagentMark(label: string | null | undefined, running: boolean): SubagentMark | null {
  const trimmed = label?.trim();
  if (!trimmed) return null;
  const name = withoutAgentPrefix(trimmed);
  return { name, label: trimmed, running, hue: pillHue(name) };
}
