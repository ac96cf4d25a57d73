// "Branch already checked out": the jump to the worktree that has the branch.
import { useEffect, useRef, useState } from "react";
import { Modal } from "../common/Modal";
import { useWorkspace } from "../store/workspace";
import { confirmWorktreeSwitch, dismissWorktreeSwitch, useSyncPrompts } from "./syncController";
import { worktreeSwitchTexts } from "./syncTexts";
import "../workspace/dialogs.css";

export function WorktreeSwitchDialog() {
  const prompt = useSyncPrompts().worktreeSwitch;
  const pending = useWorkspace().command.pending;
  const cancel = useRef<HTMLButtonElement>(null);
  // "Switching…" belongs to this dialog's own check, not to the action that opened it.
  const [switching, setSwitching] = useState(false);
  // Focus starts on Cancel once the buttons take it (the check that opened the prompt may still run).
  useEffect(() => {
    if (prompt && !pending) cancel.current?.focus();
  }, [prompt, pending]);
  if (!prompt) return null;
  const texts = worktreeSwitchTexts(prompt.reason, prompt.branch, prompt.worktree.path);
  return (
    <Modal title={texts.title} closeLabel="Close" onClose={dismissWorktreeSwitch} closeDisabled={pending} className="worktree-switch-dialog">
      <p className="modal-text">{texts.text}</p>
      <footer className="dialog-actions" onKeyDown={(event) => trapFocus(event)}>
        <button ref={cancel} type="button" className="secondary" disabled={pending} onClick={dismissWorktreeSwitch}>
          Cancel
        </button>
        <button
          type="button"
          className="primary"
          disabled={pending}
          onClick={() => {
            setSwitching(true);
            void confirmWorktreeSwitch().finally(() => setSwitching(false));
          }}
        >
          {switching ? "Switching…" : texts.confirm}
        </button>
      </footer>
    </Modal>
  );
}

// Tab stays between the two buttons while the dialog is open.
function trapFocus(event: React.KeyboardEvent<HTMLElement>): void {
  if (event.key !== "Tab") return;
  const buttons = [...event.currentTarget.querySelectorAll<HTMLButtonElement>("button:not(:disabled)")];
  if (buttons.length === 0) return;
  const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
  const next = buttons[(at + (event.shiftKey ? buttons.length - 1 : 1)) % buttons.length];
  event.preventDefault();
  next.focus();
}
