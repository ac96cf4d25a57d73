// The remote dialog: add a remote, or edit the name and URLs of one.
import { useState } from "react";
import { Modal } from "../common/Modal";
import { SubmitDialogFooter } from "../common/SubmitDialogFooter";
import { useWorkspace } from "../store/workspace";
import { canSaveRemote, type RemoteForm } from "./remoteFlows";
import { saveRemote, syncPrompts, useSyncPrompts } from "./syncController";
import "../workspace/dialogs.css";

export function RemoteDialog() {
  const form = useSyncPrompts().remoteDialog;
  if (!form) return null;
  return <RemoteDialogForm key={form.currentName ?? ""} initial={form} />;
}

function RemoteDialogForm({ initial }: { initial: RemoteForm }) {
  const { pending, error } = useWorkspace().command;
  const [form, setForm] = useState(initial);
  const editing = initial.currentName !== null;
  const close = () => syncPrompts.set({ remoteDialog: null });
  const change = (patch: Partial<RemoteForm>) => setForm((current) => ({ ...current, ...patch }));
  const allowed = canSaveRemote(form, pending);
  return (
    <Modal title={editing ? "Edit remote" : "Add remote"} closeLabel="Close remote dialog" onClose={close} closeDisabled={pending} className="remote-dialog">
      <form
        className="dialog-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (allowed) void saveRemote(form, close);
        }}
      >
        <label className="dialog-field">
          <span>Name</span>
          <input autoFocus value={form.name} placeholder="origin" spellCheck={false} onChange={(event) => change({ name: event.currentTarget.value })} />
        </label>
        <label className="dialog-field">
          <span>Fetch URL</span>
          <input value={form.fetchUrl} spellCheck={false} onChange={(event) => change({ fetchUrl: event.currentTarget.value })} />
        </label>
        <label className="dialog-check">
          <input type="checkbox" checked={form.separatePushUrl} onChange={(event) => change({ separatePushUrl: event.currentTarget.checked })} />
          Separate push URL
        </label>
        {form.separatePushUrl && (
          <label className="dialog-field">
            <span>Push URL</span>
            <input value={form.pushUrl} spellCheck={false} onChange={(event) => change({ pushUrl: event.currentTarget.value })} />
          </label>
        )}
        {error && (
          <p className="dialog-error" role="alert">
            {error}
          </p>
        )}
        <SubmitDialogFooter pending={pending} canSubmit={allowed} submitLabel="Save" onCancel={close} />
      </form>
    </Modal>
  );
}
