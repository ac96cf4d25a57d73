// The remote dialog's rules and the flows that add, edit and remove a remote.
import { runRemoteAction, type SyncDependencies } from "./syncDependencies";
import { addedRemoteMessage, removedRemoteMessage, removeRemoteQuestion, updatedRemoteMessage } from "./syncTexts";

export interface RemoteForm {
  /** The remote being edited; null adds a new one. */
  currentName: string | null;
  name: string;
  fetchUrl: string;
  separatePushUrl: boolean;
  pushUrl: string;
}

export const newRemoteForm = (): RemoteForm => ({ currentName: null, name: "origin", fetchUrl: "", separatePushUrl: false, pushUrl: "" });

export function editRemoteForm(remote: { name: string; fetchUrl?: string | null; pushUrl?: string | null }): RemoteForm {
  const fetchUrl = remote.fetchUrl ?? "";
  const pushUrl = remote.pushUrl ?? "";
  const separate = pushUrl !== "" && pushUrl !== fetchUrl;
  return { currentName: remote.name, name: remote.name, fetchUrl, separatePushUrl: separate, pushUrl: separate ? pushUrl : "" };
}

/** Saving needs a name, a fetch URL and, when chosen, a push URL; never while an action runs. */
export const canSaveRemote = (form: RemoteForm, pending: boolean): boolean =>
  !pending && form.name.trim() !== "" && form.fetchUrl.trim() !== "" && (!form.separatePushUrl || form.pushUrl.trim() !== "");

/** Saves the form; `saved` closes the dialog once the backend took it. */
export function saveRemote(deps: SyncDependencies, form: RemoteForm, saved: () => void): Promise<void> {
  const name = form.name.trim();
  const fetchUrl = form.fetchUrl.trim();
  const pushUrl = form.separatePushUrl ? form.pushUrl.trim() : null;
  return runRemoteAction(deps, async (path) => {
    const result =
      form.currentName === null
        ? await deps.backend.addRemote({ path, name, fetchUrl, pushUrl })
        : await deps.backend.updateRemote({ path, currentName: form.currentName, name, fetchUrl, pushUrl });
    saved();
    return { repository: result.repository, select: null, message: form.currentName === null ? addedRemoteMessage(name) : updatedRemoteMessage(name) };
  });
}

export function removeRemote(deps: SyncDependencies, name: string): Promise<void> {
  return runRemoteAction(deps, async (path) => {
    if (!(await deps.dialogs.confirm(removeRemoteQuestion(name), { title: "Remove remote", okLabel: `Remove ${name}`, destructive: true }))) return null;
    const result = await deps.backend.removeRemote({ path, name });
    return { repository: result.repository, select: null, message: removedRemoteMessage(name) };
  });
}
