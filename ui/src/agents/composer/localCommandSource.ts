// The local commands and skills of an agent for its "/" menu, read once when the menu first
// opens. Not knowing them is no error: the menu lists what the session reported.
import { localCommandsOf, type LocalAgentCommand } from "./slashItems";

export type ListLocalCommands = (args: { provider: "claude" | "codex"; cwd: string }) => Promise<unknown>;

export async function readLocalCommands(list: ListLocalCommands, provider: "claude" | "codex", cwd: string): Promise<LocalAgentCommand[]> {
  try {
    return localCommandsOf(await list({ provider, cwd }));
  } catch {
    return [];
  }
}
