// The settings screen's feedback form: a message, an optional contact and screenshot.
import { useReducer, type FormEvent } from "react";
import { Icon } from "../common/icons";
import { FEEDBACK_CONTACT_MAX, FEEDBACK_MESSAGE_MAX, sendFeedback, type RepositoryState } from "./feedback";
import { feedbackFormReducer, feedbackSendable, feedbackStatusText, INITIAL_FEEDBACK_FORM } from "./feedbackForm";
import { ImageIcon } from "./ImageIcon";
import { attachedSizeText, FEEDBACK_SCREENSHOT_ACCEPT, readFeedbackScreenshot, SCREENSHOT_UNREADABLE, validateFeedbackScreenshot } from "./screenshot";
import "./about.css";

export function FeedbackForm({ installId, repositoryState }: { installId: string; repositoryState: RepositoryState }) {
  const [form, dispatch] = useReducer(feedbackFormReducer, INITIAL_FEEDBACK_FORM);
  const sending = form.phase === "sending";

  const choose = async (file: File | undefined) => {
    if (!file) return;
    dispatch({ type: "choosing-screenshot" });
    const refusal = validateFeedbackScreenshot(file);
    if (refusal) {
      dispatch({ type: "screenshot-refused", text: refusal });
      return;
    }
    try {
      dispatch({ type: "screenshot", screenshot: await readFeedbackScreenshot(file) });
    } catch {
      dispatch({ type: "screenshot-refused", text: SCREENSHOT_UNREADABLE });
    }
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!feedbackSendable(form)) return;
    dispatch({ type: "sending" });
    try {
      await sendFeedback({ contact: form.contact, installId, message: form.message, repositoryState, screenshot: form.screenshot });
      dispatch({ type: "sent" });
    } catch {
      dispatch({ type: "send-failed" });
    }
  };

  return (
    <form className="feedback-form" onSubmit={(event) => void submit(event)}>
      <h4>Report feedback</h4>
      <textarea
        rows={4}
        aria-label="Feedback message"
        placeholder="Bug, rough edge, or idea..."
        maxLength={FEEDBACK_MESSAGE_MAX}
        value={form.message}
        onChange={(event) => dispatch({ type: "message", text: event.target.value })}
      />
      <input
        type="text"
        aria-label="Contact"
        placeholder="Contact email or GitHub handle (optional)"
        maxLength={FEEDBACK_CONTACT_MAX}
        value={form.contact}
        onChange={(event) => dispatch({ type: "contact", text: event.target.value })}
      />
      <div className="feedback-screenshot">
        <label className="feedback-picker secondary-like">
          <input
            type="file"
            accept={FEEDBACK_SCREENSHOT_ACCEPT}
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = "";
              void choose(file);
            }}
          />
          <ImageIcon />
          <span>{form.screenshot ? form.screenshot.filename : "Attach screenshot"}</span>
        </label>
        {form.screenshot ? (
          <span className="feedback-attached">
            {attachedSizeText(form.screenshot.byteCount)}
            <button type="button" className="icon-button small" aria-label="Remove screenshot" title="Remove screenshot" onClick={() => dispatch({ type: "remove-screenshot" })}>
              <Icon name="trash" />
            </button>
          </span>
        ) : (
          form.screenshotError && (
            <span className="feedback-error" role="alert">
              {form.screenshotError}
            </span>
          )
        )}
      </div>
      <footer className="feedback-footer">
        <p>Sends your message, optional contact detail, anonymous install id, app version, platform, architecture, and optional screenshot.</p>
        <span className={`feedback-status is-${form.phase}`} role="status" aria-live="polite">
          {feedbackStatusText(form.phase)}
        </span>
        <button type="submit" className="primary" disabled={!feedbackSendable(form)}>
          {sending ? "Sending" : "Send"}
        </button>
      </footer>
    </form>
  );
}
