// A Codex tab's runtime with everything outside it played by the test, on the same fake world
// as a Claude tab's: commands answer what the test says, events are emitted by hand, timers and
// frames run when told.
import { FakeClaudeWorld, settle, type Answer } from "../claude/fakeClaudeRuntime.testSupport";
import type { CodexEvent } from "./codexEvents";
import type { CodexCommands, CodexRuntimePorts } from "./codexRuntimePorts";
import { CodexSessionController, type CodexTabInfo } from "./codexSession";

const COMMANDS: (keyof CodexCommands)[] = [
  "startCodexSession",
  "sendCodexTurn",
  "steerCodexTurn",
  "interruptCodexTurn",
  "respondCodexRequest",
  "stopCodexSession",
  "refreshCodexRateLimits",
  "refreshCodexSkills",
  "removeCodexExecPolicyRule",
  "queryAgentSessionExists",
  "readAgentSessionMessages",
  "listLocalAgentCommands",
];

export class FakeCodexWorld extends FakeClaudeWorld {
  /** What the runtime kept of delegated tasks, per conversation. */
  readonly delegations: { conversationId: string; label: string; instruction: string }[] = [];
  /** The image paths the store keeps for a sent text ("vellumark:agent-session-images"). */
  readonly sessionImages: Record<string, string[]> = {};

  emitCodex(event: CodexEvent): void {
    this.backend.get(`vellumark:codex-event:${event.sessionId}`)?.(event);
  }

  /** What a Codex command answers (an Error fails it with its message). */
  answerWith<Name extends keyof CodexCommands>(name: Name, value: Answer<Name>): void {
    Object.assign(this.answers, { [name]: value });
  }

  codexNamed(name: keyof CodexCommands): unknown[] {
    return this.named(name);
  }

  codexPorts(): CodexRuntimePorts {
    const base = this.ports();
    const commands = Object.fromEntries(COMMANDS.map((name) => [name, (args: unknown) => this.call(name, args)])) as unknown as CodexCommands;
    return {
      ...base,
      commands,
      images: { read: (_path, _id, text) => this.sessionImages[text] ?? [], store: () => undefined },
      onWindowFocus: () => () => undefined,
      storeDelegation: (conversationId, label, instruction) => void this.delegations.push({ conversationId, label, instruction }),
    };
  }
}

export const CODEX_TAB: CodexTabInfo = { tabId: 7, repositoryPath: "/repo", conversationId: null, executablePath: "/usr/bin/codex", active: true, alias: null, emptyOrigin: false };

export async function startedCodex(world: FakeCodexWorld, info: Partial<CodexTabInfo> = {}): Promise<CodexSessionController> {
  const controller = new CodexSessionController({ ...CODEX_TAB, ...info }, world.codexPorts());
  controller.start();
  await settle();
  return controller;
}

export { settle };
