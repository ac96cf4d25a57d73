// The foot of a form dialog: a spinner while its work runs, Cancel, and the form's submit button.
export function SubmitDialogFooter({
  pending,
  canSubmit,
  submitLabel,
  onCancel,
}: {
  pending: boolean;
  canSubmit: boolean;
  submitLabel: string;
  onCancel: () => void;
}) {
  return (
    <footer className="dialog-actions">
      {pending && <span className="spinner" aria-hidden="true" />}
      <button type="button" className="secondary" disabled={pending} onClick={onCancel}>
        Cancel
      </button>
      <button type="submit" className="primary" disabled={!canSubmit}>
        {submitLabel}
      </button>
    </footer>
  );
}
