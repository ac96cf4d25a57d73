// The questions Codex asked in a reply, under that reply: each title (its `code` spans as code)
// with its options and "Do this instead:", or a plain answer field, and "Send answer" once every
// question has an answer. Answered ones, and those of a read-only conversation, only show their
// titles and say why nothing can be sent.
import { useCallback, useRef, useState } from "react";
import type { AsyncQuestion, InteractionQuestion } from "../conversation/conversationTypes";
import { asyncAnswerText } from "../requests/promptNotifications";
import { QuestionFields } from "../claude/QuestionsCard";
import { allAnswered, answersOf, EMPTY_DRAFT, type QuestionDraft } from "../claude/questionAnswers";
import { useCardVisibility } from "../claude/useRequestCard";
import { ANSWERED_TEXT, ASYNC_QUESTIONS_TITLE, asyncQuestionsId, READ_ONLY_TEXT, SEND_ANSWER_LABEL, SENDING_ANSWER_LABEL } from "./codexAsyncQuestions";

/** A question as the shared answer fields take it; the id is unique in the conversation (radio groups are named by it). */
const asFieldQuestion = (messageId: string, question: AsyncQuestion, index: number): InteractionQuestion => ({
  id: `${messageId}-${index}`,
  header: "",
  question: question.title,
  options: question.options.map((label) => ({ label })),
});

/** A title with its backtick spans shown as code. */
function TitleText({ text }: { text: string }) {
  return (
    <>
      {text.split(/(`[^`\n]+`)/).map((part, index) => (part.length > 2 && part.startsWith("`") && part.endsWith("`") ? <code key={index}>{part.slice(1, -1)}</code> : part))}
    </>
  );
}

export interface AsyncQuestionsCardProps {
  messageId: string;
  questions: readonly AsyncQuestion[];
  answered: boolean;
  readOnly: boolean;
  sending: boolean;
  onSend(text: string): void;
  onVisible(requestId: string, visible: boolean): void;
}

export function AsyncQuestionsCard({ messageId, questions, answered, readOnly, sending, onSend, onVisible }: AsyncQuestionsCardProps) {
  const root = useRef<HTMLElement>(null);
  const [drafts, setDrafts] = useState<Record<string, QuestionDraft>>({});
  const id = asyncQuestionsId(messageId);
  // The answer shows as a user message at once: the card stays held until it went.
  const open = !readOnly && (sending || !answered);
  const visible = useCallback((shown: boolean) => onVisible(id, shown), [onVisible, id]);
  useCardVisibility(root, open, visible);
  const fields = questions.map((question, index) => asFieldQuestion(messageId, question, index));
  const send = () => {
    const answers = answersOf(fields, drafts);
    onSend(
      asyncAnswerText(
        questions.map((question) => question.title),
        fields.map((field) => answers[field.id]),
      ),
    );
  };
  return (
    <section ref={root} className={`claude-card codex-async-questions${open ? " is-pending" : ""}`} data-request-id={id} aria-label={ASYNC_QUESTIONS_TITLE}>
      <header className="claude-card-head">
        <h3 className="claude-card-title">{ASYNC_QUESTIONS_TITLE}</h3>
      </header>
      {fields.map((field, index) => (
        <fieldset key={field.id} className="claude-question" disabled={!open || sending}>
          <p className="claude-question-question">
            <TitleText text={questions[index].title} />
          </p>
          {open && <QuestionFields question={field} draft={drafts[field.id] ?? EMPTY_DRAFT} disabled={sending} onChange={(draft) => setDrafts({ ...drafts, [field.id]: draft })} />}
        </fieldset>
      ))}
      {!open && answered ? (
        <p className="claude-card-resolution" role="status">
          {ANSWERED_TEXT}
        </p>
      ) : !open ? (
        <p className="claude-card-text">{READ_ONLY_TEXT}</p>
      ) : (
        <div className="claude-card-buttons">
          <button type="button" className="primary small" disabled={sending || !allAnswered(fields, drafts)} onClick={send}>
            {sending ? SENDING_ANSWER_LABEL : SEND_ANSWER_LABEL}
          </button>
        </div>
      )}
    </section>
  );
}
