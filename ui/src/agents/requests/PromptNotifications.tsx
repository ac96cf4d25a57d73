// The stack of pending agent requests below the title bar. Approvals are answered here; a
// question of a hidden tab can be opened, dismissed or deferred. The full answer card with its
// options and steering belongs to the conversation view; this stack offers the plain answers.
// Its cards take Ctrl/Cmd with a digit through the window's one prompt-shortcut handler, where
// the first notification comes before the others and before the cards in a conversation.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from "react";
import { Icon } from "../../common/icons";
import { FIRST_NOTIFICATION_PRIORITY, NOTIFICATION_PRIORITY, promptShortcuts } from "../claude/promptShortcuts";
import { useAgentRequests } from "./AgentRequestsProvider";
import {
  APPROVAL_FAILED_TEXT,
  approvalChoices,
  asyncAnswerText,
  DISMISS_LABEL,
  notificationStackTop,
  pendingDismissals,
  promptNotifications,
  QUESTION_FAILED_TEXT,
  questionsResult,
  questionText,
  REMIND_MS,
  SENDING_TEXT,
  shortcutLabel,
  STACK_LABEL,
  type PromptNotification,
} from "./promptNotifications";
import { isApproval, isInteraction, type SessionPrompt } from "./promptRequests";
import "./requests.css";

const NO_PROMPTS: readonly SessionPrompt[] = [];
const noPrompts = () => NO_PROMPTS;
const idle = () => () => undefined;
const isMac = () => typeof navigator !== "undefined" && /Mac/i.test(navigator.platform);

interface Answering {
  sending: boolean;
  error: string | null;
}

// Measured again when the stack's content changes: the column header may have come or gone.
function useStackTop(count: number): number {
  const [top, setTop] = useState(() => notificationStackTop(0, null));
  useEffect(() => {
    const measure = () => {
      const bottom = (selector: string) => document.querySelector(selector)?.getBoundingClientRect().bottom ?? null;
      setTop(notificationStackTop(bottom(".titlebar") ?? 0, bottom(".agent-column-header")));
    };
    measure();
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [count]);
  return top;
}

function ShortcutButton({ digit, label, first, disabled, onClick }: { digit: number; label: string; first: boolean; disabled: boolean; onClick(): void }) {
  return (
    <button
      type="button"
      className="secondary small"
      disabled={disabled}
      aria-keyshortcuts={first ? `Control+${digit} Meta+${digit}` : undefined}
      onClick={onClick}
    >
      {label}
      {first && <kbd>{shortcutLabel(digit, isMac())}</kbd>}
    </button>
  );
}

function AnswerCard({ item, first, answering, send }: { item: PromptNotification; first: boolean; answering: Answering | undefined; send(run: () => Promise<boolean>): void }) {
  const { request } = item;
  const [answers, setAnswers] = useState<Record<string, string>>({});
  const busy = answering?.sending === true;
  if (isInteraction(request) && request.interaction.kind === "approval") {
    const { interaction } = request;
    return (
      <>
        {(request.description || interaction.description) && <p className="prompt-notification-text">{request.description || interaction.description}</p>}
        {interaction.details?.map((detail) => (
          <p key={detail.label} className="prompt-notification-text">
            {detail.label}: {detail.value}
          </p>
        ))}
        {interaction.command && <code className="prompt-notification-command">{interaction.command}</code>}
        <div className="prompt-notification-buttons">
          {approvalChoices(interaction).map((choice) => (
            <ShortcutButton
              key={choice.label}
              digit={choice.shortcut}
              label={choice.label}
              first={first}
              disabled={busy}
              onClick={() => send(async () => (await request.onResolve(choice.result), true))}
            />
          ))}
        </div>
      </>
    );
  }
  const fields = isInteraction(request)
    ? (request.interaction.questions ?? []).map((question) => ({ id: question.id, text: question.question }))
    : request.asyncQuestions.map((question, index) => ({ id: String(index), text: question.title }));
  const complete = fields.length > 0 && fields.every((field) => (answers[field.id] ?? "").trim() !== "");
  const submit = () =>
    send(async () => {
      if (isInteraction(request)) {
        await request.onResolve(questionsResult(request.interaction, answers));
        return true;
      }
      const text = asyncAnswerText(
        fields.map((field) => field.text),
        fields.map((field) => answers[field.id] ?? ""),
      );
      return request.answer(text);
    });
  return (
    <>
      {fields.map((field) => (
        <label key={field.id} className="prompt-notification-text">
          {field.text}
          <input
            className="prompt-notification-answer"
            aria-label="Your answer"
            placeholder="Your answer"
            value={answers[field.id] ?? ""}
            disabled={busy}
            onChange={(event) => setAnswers({ ...answers, [field.id]: event.target.value })}
          />
        </label>
      ))}
      <div className="prompt-notification-buttons">
        <ShortcutButton digit={2} label="Submit answers" first={first} disabled={busy || !complete} onClick={submit} />
      </div>
    </>
  );
}

/** One notification, registered for the prompt shortcuts while it is shown. */
function NotificationCard({ label, first, children }: { label: string; first: boolean; children: ReactNode }) {
  const root = useRef<HTMLElement>(null);
  const priority = first ? FIRST_NOTIFICATION_PRIORITY : NOTIFICATION_PRIORITY;
  useEffect(() => promptShortcuts.register({ root: () => root.current, priority }), [priority]);
  return (
    <section ref={root} className="prompt-notification" aria-label={label}>
      {children}
    </section>
  );
}

export function PromptNotifications() {
  const requests = useAgentRequests();
  const snapshot = requests?.prompts.getSnapshot ?? noPrompts;
  const prompts = useSyncExternalStore(requests?.prompts.subscribe ?? idle, snapshot, snapshot);
  const [dismissals, setDismissals] = useState<ReadonlyMap<string, number | null>>(new Map());
  const [answering, setAnswering] = useState<ReadonlyMap<string, Answering>>(new Map());
  const [now, setNow] = useState(() => Date.now());
  const workspace = requests?.workspace;
  const visibleTabId = workspace?.columnOpen ? workspace.activeTabId : null;

  // Answered or withdrawn requests leave no dismissal or answer state behind.
  useEffect(() => {
    setDismissals((current) => (current.size === 0 ? current : pendingDismissals(current, prompts)));
    const pending = new Set(prompts.map((prompt) => prompt.request.id));
    setAnswering((current) => (current.size === 0 ? current : new Map([...current].filter(([id]) => pending.has(id)))));
  }, [prompts]);

  // A deferred request shows again when its five minutes are up.
  useEffect(() => {
    const waits = [...dismissals.values()].filter((until): until is number => until !== null && until > now);
    if (waits.length === 0) return;
    const timer = window.setTimeout(() => setNow(Date.now()), Math.min(...waits) - now);
    return () => window.clearTimeout(timer);
  }, [dismissals, now]);

  const items = useMemo(
    () => promptNotifications(prompts, workspace?.tabs ?? [], visibleTabId, dismissals, now),
    [prompts, workspace?.tabs, visibleTabId, dismissals, now],
  );
  const top = useStackTop(items.length);

  if (!requests || items.length === 0) return null;

  const hide = (id: string, until: number | null) => {
    const current = Date.now();
    setNow(current);
    setDismissals(new Map(dismissals).set(id, until === null ? null : current + until));
  };
  const open = (item: PromptNotification) => {
    const entry = workspace?.tabs.find((candidate) => candidate.tab.id === item.sessionId);
    if (entry) requests.host.openConversation(entry.repositoryPath, item.sessionId);
  };
  const sender = (item: PromptNotification) => (run: () => Promise<boolean>) => {
    const id = item.request.id;
    const failed = isApproval(item.request) ? APPROVAL_FAILED_TEXT : QUESTION_FAILED_TEXT;
    const mark = (state: Answering) => setAnswering((current) => new Map(current).set(id, state));
    mark({ sending: true, error: null });
    run()
      .then((sent) => mark({ sending: false, error: sent ? null : failed }))
      .catch(() => mark({ sending: false, error: failed }));
  };

  return (
    <div className="prompt-notifications" role="region" aria-label={STACK_LABEL} style={{ top }}>
      {items.map((item, index) => {
        const state = answering.get(item.request.id);
        const first = index === 0;
        return (
          <NotificationCard key={item.request.id} label={`${item.label}: ${item.heading}`} first={first}>
            <div className="prompt-notification-head">
              <div>
                <div className="prompt-notification-label">{item.label}</div>
                <div className="prompt-notification-kind">{item.heading}</div>
              </div>
              <button type="button" className="icon-button" aria-label={DISMISS_LABEL} title={DISMISS_LABEL} onClick={() => hide(item.request.id, null)}>
                <Icon name="dismiss" />
              </button>
            </div>
            {item.answerCard ? (
              <AnswerCard item={item} first={first} answering={state} send={sender(item)} />
            ) : (
              <>
                <p className="prompt-notification-text">{questionText(item.request)}</p>
                <div className="prompt-notification-buttons">
                  <ShortcutButton digit={1} label="Open conversation" first={first} disabled={false} onClick={() => open(item)} />
                  <button type="button" className="secondary small" onClick={() => hide(item.request.id, null)}>
                    I’ll get to it
                  </button>
                  <button type="button" className="secondary small" onClick={() => hide(item.request.id, REMIND_MS)}>
                    Remind me in 5 minutes
                  </button>
                </div>
              </>
            )}
            {state?.sending && (
              <p className="prompt-notification-status" role="status">
                {SENDING_TEXT}
              </p>
            )}
            {state?.error && (
              <p className="prompt-notification-error" role="alert">
                {state.error}
              </p>
            )}
          </NotificationCard>
        );
      })}
    </div>
  );
}
