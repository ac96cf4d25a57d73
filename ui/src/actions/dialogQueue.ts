// The modal questions of the window, shown one at a time in the order they were asked; each
// settles the promise its asker waits on.
import type { ActionDialogs, ChoiceOptions, ConfirmOptions, NoticeOptions, PromptOptions } from "./actionFrame";

export type ActionQuestion =
  | ({ kind: "confirm"; text: string } & ConfirmOptions)
  | ({ kind: "notice"; text: string } & NoticeOptions)
  | ({ kind: "prompt"; text: string; defaultValue: string } & PromptOptions)
  | ({ kind: "choose"; text: string } & ChoiceOptions);

/** A question as it is shown: numbered, so each one is a dialog of its own. */
export type ShownQuestion = ActionQuestion & { id: number };

/** The affirmative button (with the prompt's text or the chosen value) or Cancel; a notice has only OK. */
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

  notice(text: string, options: NoticeOptions = {}): Promise<void> {
    return this.ask({ kind: "notice", text, ...options }).then(() => undefined);
  }

  prompt(text: string, defaultValue: string, options: PromptOptions = {}): Promise<string | null> {
    return this.ask({ kind: "prompt", text, defaultValue, ...options }).then((answer) => (answer.ok ? (answer.value ?? "") : null));
  }

  choose(text: string, options: ChoiceOptions): Promise<string | null> {
    return this.ask({ kind: "choose", text, ...options }).then((answer) => (answer.ok ? (answer.value ?? options.initial) : null));
  }

  private ask(question: ActionQuestion): Promise<QuestionAnswer> {
    return new Promise((settle) => {
      this.numbered += 1;
      this.asked.push({ question: { ...question, id: this.numbered }, settle });
      for (const listener of this.listeners) listener();
    });
  }
}
