// Rewording a commit: the plan opens the inline editor with the commit's message, saving sends
// the normalised title and description with the HEAD the plan saw. A failed save keeps the
// editor open over the repository as it is now.
import { inlineFailureText } from "../ipc";
import type { CommandWrappers } from "../ipc/commandWrappers";
import { runRepositoryAction, type ActionHost } from "../actions/actionFrame";
import { id7 } from "../actions/previews";

export type RewordFocus = "title" | "description";

export interface RewordEditor {
  path: string;
  commit: string;
  expectedHead: string;
  title: string;
  description: string;
  focus: RewordFocus;
  remoteRefs: string[];
}

export type RewordBackend = Pick<CommandWrappers, "planCommitMessageEdit" | "editCommitMessage">;

export interface RewordDependencies {
  host: ActionHost;
  backend: RewordBackend;
  editor(): RewordEditor | null;
  setEditor(editor: RewordEditor | null): void;
  /** Closes the review and the comparison once the message is saved. */
  closeReview(): void;
}

export const EMPTY_TITLE = "Commit title cannot be empty.";

/** CR LF becomes LF; the title is the first line of the whole message, the description the rest without its leading empty lines. */
export function normaliseMessage(title: string, description: string): { title: string; description: string } {
  const whole = (description === "" ? title : `${title}\n\n${description}`).replace(/\r\n/g, "\n");
  const at = whole.indexOf("\n");
  if (at < 0) return { title: whole, description: "" };
  return { title: whole.slice(0, at), description: whole.slice(at + 1).replace(/^(?:[ \t]*\n)+/, "") };
}

export const remoteNotice = (refs: readonly string[]): string =>
  `This commit is already on ${refs.join(", ")}. Editing it creates a new local commit and your branch will diverge from that remote history.`;

export const rewordMessage = (result: string, refs: readonly string[]): string =>
  refs.length > 0 ? `Edited commit message as ${id7(result)}. Local history now differs from ${refs.join(", ")}.` : `Edited commit message as ${id7(result)}.`;

export async function openReword(deps: RewordDependencies, commit: string, focus: RewordFocus): Promise<void> {
  const { host } = deps;
  const repository = host.repository();
  if (!repository || host.pending()) return;
  const path = repository.path;
  host.clearFeedback();
  try {
    const plan = await deps.backend.planCommitMessageEdit({ path, commit });
    if (host.repository()?.path !== path) return;
    deps.setEditor({ path, commit: plan.commit, expectedHead: plan.head, title: plan.subject, description: plan.body, focus, remoteRefs: plan.remoteRefs });
  } catch (failure) {
    host.setError(inlineFailureText(failure));
  }
}

export async function saveReword(deps: RewordDependencies): Promise<void> {
  const editor = deps.editor();
  if (editor === null) return;
  const message = normaliseMessage(editor.title, editor.description);
  if (message.title.trim() === "") {
    deps.host.clearFeedback();
    deps.host.setError(EMPTY_TITLE);
    return;
  }
  await runRepositoryAction(deps.host, async (path) => {
    const result = await deps.backend.editCommitMessage({ path, commit: editor.commit, expectedHead: editor.expectedHead, ...message });
    deps.closeReview();
    deps.setEditor(null);
    return { repository: result.repository, select: { kind: "commit", id: result.commit }, message: rewordMessage(result.commit, editor.remoteRefs) };
  });
}
