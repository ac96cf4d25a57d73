// The command wrappers as one record type: a flow names the commands it calls as its backend,
// Pick<CommandWrappers, …>, and the window hands it the wrappers themselves, tests fakes of
// the same shape.
import type * as plainWrappers from "./commands";
import type * as specialWrappers from "./specialCommands";

type Wrappers = typeof plainWrappers & typeof specialWrappers;

export type CommandWrappers = { -readonly [Name in keyof Wrappers]: Wrappers[Name] };
