// A sub-agent's name in its own colour, with a spinner while it is still working.
import type { CSSProperties } from "react";
import type { SubagentMark } from "./subagentMark";

export function SubagentPill({ mark }: { mark: SubagentMark }) {
  return (
    <span
      className={`subagent-pill${mark.running ? " running" : ""}`}
      style={{ "--pill-hue": String(mark.hue) } as CSSProperties}
      title={mark.running ? `${mark.label} · Working` : mark.label}
      data-subagent-label={mark.label}
    >
      {mark.running && <span className="spinner" aria-label="Working" />}
      {mark.name}
    </span>
  );
}
