// "/plugin" typed in a Claude composer: Claude's interactive plugin command does not work in an
// agent session, so the composer runs Claude Code's plugin CLI itself (adding a marketplace or
// installing a plugin) and never sends the message to Claude.
export const PLUGIN_HELP_TEXT = [
  "Manage Claude plugins from this composer:",
  "",
  "/plugin marketplace add <owner/repository>",
  "/plugin install <plugin>@<marketplace>",
  "",
  "This app uses Claude Code's plugin CLI because Claude's interactive /plugin command is unavailable in agent sessions.",
].join("\n");

export const PLUGIN_RUNNING_TEXT = "Running plugin command…";

export type PluginOperation = "marketplace-add" | "install";

export type PluginCommand =
  | { kind: "help" }
  | {
      kind: "run";
      operation: PluginOperation;
      target: string;
      /** The command line the card shows. */
      command: string;
    };

/**
 * The plugin command a composer text stands for, or null when it is no "/plugin" text (which
 * then goes to Claude). The forms are "/plugin" followed by "market" or "marketplace", "add" and
 * one argument, or by "install" and one argument, in any case; every other "/plugin" text,
 * "/plugin" alone among them, shows the help.
 */
export function parsePluginCommand(text: string): PluginCommand | null {
  const [command, ...args] = text.trim().split(/\s+/);
  if (command.toLowerCase() !== "/plugin") return null;
  const words = args.map((word) => word.toLowerCase());
  if (args.length === 3 && (words[0] === "market" || words[0] === "marketplace") && words[1] === "add") {
    return { kind: "run", operation: "marketplace-add", target: args[2], command: `claude plugin marketplace add ${args[2]}` };
  }
  if (args.length === 2 && words[0] === "install") return { kind: "run", operation: "install", target: args[1], command: `claude plugin install ${args[1]}` };
  return { kind: "help" };
}
