// A failure as the page receives it from the backend, for tests: the message with its kind,
// made a CommandError the way the command client makes it.
import { commandRejection } from "./errors";
import type { AppErrorKind, GitFailure } from "./generated/commandResults";

export const backendFailure = (message: string, gitFailure: GitFailure = "unclassified", kind: AppErrorKind = "gitFailed", lockFile?: string): unknown =>
  commandRejection({ message, kind, gitFailure, ...(lockFile === undefined ? {} : { lockFile }) });
