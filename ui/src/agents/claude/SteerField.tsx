// Below a request card: tell the agent what to do instead. Enter (without modifiers, not while
// composing) sends the text; the request is turned down at the same time.
import { useState, type KeyboardEvent, type RefObject } from "react";
import { AGENT_NAMES } from "../conversation/agentNames";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";

export function SteerField({ agent = "claude", inputRef, disabled, onSteer }: { agent?: AgentKind; inputRef: RefObject<HTMLInputElement | null>; disabled: boolean; onSteer(text: string): void }) {
  const [text, setText] = useState("");
  const submit = () => {
    if (text.trim() === "" || disabled) return;
    onSteer(text.trim());
    setText("");
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const plain = !event.shiftKey && !event.altKey && !event.ctrlKey && !event.metaKey;
    if (event.key !== "Enter" || !plain || event.nativeEvent.isComposing || event.repeat || event.keyCode === 229) return;
    event.preventDefault();
    submit();
  };
  return (
    <div className="claude-steer">
      <label className="claude-steer-label">
        Tell {AGENT_NAMES[agent]} what to do differently
        <input ref={inputRef} value={text} placeholder="Explain what should happen instead" disabled={disabled} onChange={(event) => setText(event.target.value)} onKeyDown={onKeyDown} />
      </label>
      <button type="button" className="secondary small" disabled={disabled || text.trim() === ""} onClick={submit}>
        Steer instead
      </button>
    </div>
  );
}
