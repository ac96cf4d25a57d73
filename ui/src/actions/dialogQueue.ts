// The modal questions of the planned actions, shown one at a time in the order they were
// asked; each settles the promise its asker waits on.
import type { ActionDialogs, ConfirmOptions } from "./actionFrame";

export type ActionQuestion =
  | ({ kind: "confirm"; text: string } & ConfirmOptions)
  | { kind: "notice"; text: string }
  | { kind: "prompt"; text: string; defaultValue: string };

/** A question as it is shown: numbered, so each one is a dialog of its own. */
export type ShownQuestion = ActionQuestion & { id: number };

/** OK (with the prompt's text) or Cancel; a notice has only OK. */
export type QuestionAnswer = { ok: true; value?: string } | { ok: false };

interface Asked {
  question: ShownQuestion;
  settle(answer: QuestionAnswer): void;
}

export class DialogQueue implements ActionDialogs {
  private readonly asked: Asked[] = [];
  private readonly listeners = new Set<() => void>();
  private numbered = 0;

  /** The question shown now, or null. */
  current = (): ShownQuestion | null => this.asked[0]?.question ?? null;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  answer(answer: QuestionAnswer): void {
    const shown = this.asked.shift();
    if (!shown) return;
    shown.settle(answer);
    for (const listener of this.listeners) listener();
  }

  confirm(text: string, options: ConfirmOptions = {}): Promise<boolean> {
    return this.ask({ kind: "confirm", text, ...options }).then((answer) => answer.ok);
  }

  notice(text: string): Promise<void> {
    return this.ask({ kind: "notice", text }).then(() => undefined);
  }

  prompt(text: string, defaultValue: string): Promise<string | null> {
    return this.ask({ kind: "prompt", text, defaultValue }).then((answer) => (answer.ok ? (answer.value ?? "") : null));
  }

  private ask(question: ActionQuestion): Promise<QuestionAnswer> {
    return new Promise((settle) => {
      this.numbered += 1;
      this.asked.push({ question: { ...question, id: this.numbered }, settle });
      for (const listener of this.listeners) listener();
    });
  }
}
