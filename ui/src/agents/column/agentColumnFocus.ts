// Where the keyboard goes when a shortcut opens the agent column: the active session's composer
// (its caret at the end), else the first agent choice, else the first "New … session" button.
const TARGETS = [".agent-column textarea.claude-composer-text", ".agent-column .agent-choice-button", ".agent-column .agent-column-empty-actions button"];

export function agentFocusTarget(root: ParentNode): HTMLElement | null {
  for (const selector of TARGETS) {
    const found = root.querySelector<HTMLElement>(selector);
    if (found) return found;
  }
  return null;
}

/** Focuses the column's target two frames on, once an opening column has been drawn. */
export function focusAgentColumnSoon(root: ParentNode = document): void {
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      const target = agentFocusTarget(root);
      if (!target) return;
      target.focus();
      if (target instanceof HTMLTextAreaElement) target.setSelectionRange(target.value.length, target.value.length);
    }),
  );
}
