// The local commands and skills of an agent for its "/" menu, read once when the menu first
// opens. Not knowing them is no error: the menu lists what the session reported.
import type { CommandWrappers } from "../../ipc/commandWrappers";
import { localCommandsOf, type LocalAgentCommand } from "./slashItems";

export async function readLocalCommands(list: CommandWrappers["listLocalAgentCommands"], provider: "claude" | "codex", cwd: string): Promise<LocalAgentCommand[]> {
  try {
    return localCommandsOf(await list({ provider, cwd }));
  } catch {
    return [];
  }
}
