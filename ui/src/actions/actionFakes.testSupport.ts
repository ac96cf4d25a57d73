// The workspace and the modal questions as the action flows see them, for the flows' tests.
import type { FailureExtras } from "../ipc/failurePresentation";
import type { RepositorySnapshot } from "../repository/types";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import type { ActionDialogs, ActionHost, Choice, ChoiceOptions, ConfirmOptions, SelectionAfter } from "./actionFrame";

export const PATH = "/repos/app";

/** The workspace as the flows see it, recording what they do to it. */
export class FakeHost implements ActionHost {
  active: RepositorySnapshot | null = repositorySnapshot(PATH);
  isPending = false;
  error: string | null = null;
  errorExtras: FailureExtras | null = null;
  message: string | null = null;
  applied: RepositorySnapshot[] = [];
  selected: SelectionAfter[] = [];
  events: string[] = [];
  reread_answer: () => Promise<RepositorySnapshot> = async () => repositorySnapshot(PATH, { repositoryState: "revert" });

  repository = () => this.active;
  pending = () => this.isPending;
  setPending = (pending: boolean) => {
    this.isPending = pending;
    this.events.push(pending ? "pending" : "idle");
  };
  clearFeedback = () => {
    this.error = null;
    this.message = null;
    this.events.push("cleared");
  };
  setError = (text: string, extras?: FailureExtras) => {
    this.error = text;
    this.errorExtras = extras ?? null;
  };
  setMessage = (text: string) => {
    this.message = text;
  };
  applyRepository = (snapshot: RepositorySnapshot) => {
    this.applied.push(snapshot);
  };
  markChanged = () => this.events.push("changed");
  select = (selection: SelectionAfter) => {
    this.selected.push(selection);
  };
  refreshWorkingTree = () => this.events.push("working tree");
  refreshOperationLog = async () => {
    this.events.push("log");
  };
  reread = async (path: string) => {
    this.events.push(`reread ${path}`);
    return this.reread_answer();
  };
}

/** Questions answered from a script; every question asked is kept. */
export class ScriptedDialogs implements ActionDialogs {
  asked: ({ kind: string; text: string; defaultValue?: string; choices?: readonly Choice[]; initial?: string } & ConfirmOptions)[] = [];
  constructor(private readonly answers: { confirm?: boolean; prompt?: string | null; choose?: string | null } = {}) {}
  confirm = async (text: string, options?: ConfirmOptions) => {
    this.asked.push({ kind: "confirm", text, ...options });
    return this.answers.confirm ?? true;
  };
  notice = async (text: string) => {
    this.asked.push({ kind: "notice", text });
  };
  prompt = async (text: string, defaultValue: string) => {
    this.asked.push({ kind: "prompt", text, defaultValue });
    return this.answers.prompt === undefined ? defaultValue : this.answers.prompt;
  };
  choose = async (text: string, options: ChoiceOptions) => {
    this.asked.push({ kind: "choose", text, ...options });
    return this.answers.choose === undefined ? options.initial : this.answers.choose;
  };
}


export type BackendCall = [string, unknown];

/** The backend with every command's call kept, in order, before it answers. */
export function recordingBackend<B extends object>(backend: B): { backend: B; calls: BackendCall[] } {
  const calls: BackendCall[] = [];
  const recorded = Object.fromEntries(
    Object.entries(backend).map(([name, answer]) => [
      name,
      (args: unknown) => {
        calls.push([name, args]);
        return (answer as (args: unknown) => Promise<unknown>)(args);
      },
    ]),
  ) as B;
  return { backend: recorded, calls };
}
