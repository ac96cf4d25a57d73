// An agent's questions: one at a time when there are several ("Question N of M" with Previous and
// Next), options as radio buttons (check boxes where several may be chosen) and a last choice
// "Do this instead:", or a plain answer field; Cancel and "Submit answers".
import { useState, type RefObject } from "react";
import type { Interaction, InteractionQuestion } from "../conversation/conversationTypes";
import { cancelQuestionsResult } from "../requests/promptNotifications";
import { claudeQuestionsResult } from "./claudeAnswers";
import { allAnswered, answersOf, EMPTY_DRAFT, withCustomChosen, withOption, type QuestionDraft } from "./questionAnswers";
import { ShortcutButton } from "./ShortcutButton";
import { SteerField } from "./SteerField";

function GrowingText({ value, placeholder, label, onChange, onFocus }: { value: string; placeholder: string; label: string; onChange(text: string): void; onFocus?: () => void }) {
  return (
    <textarea
      className="claude-question-text"
      aria-label={label}
      rows={1}
      value={value}
      placeholder={placeholder}
      onFocus={onFocus}
      onChange={(event) => onChange(event.target.value)}
      onInput={(event) => {
        const area = event.currentTarget;
        area.style.height = "auto";
        area.style.height = `${Math.min(area.scrollHeight, 240)}px`;
      }}
    />
  );
}

export function QuestionFields({ question, draft, disabled, onChange }: { question: InteractionQuestion; draft: QuestionDraft; disabled: boolean; onChange(draft: QuestionDraft): void }) {
  if (question.options.length === 0) {
    return (
      <input className="claude-question-answer" aria-label="Your answer" placeholder="Your answer" value={draft.text} disabled={disabled} onChange={(event) => onChange({ ...draft, text: event.target.value })} />
    );
  }
  const type = question.multiSelect ? "checkbox" : "radio";
  const name = `claude-question-${question.id}`;
  return (
    <div className="claude-question-options" role={question.multiSelect ? "group" : "radiogroup"} aria-label={question.question}>
      {question.options.map((option) => (
        <label key={option.label} className="claude-question-option">
          <input type={type} name={name} disabled={disabled} checked={draft.chosen.includes(option.label)} onChange={() => onChange(withOption(question, draft, option.label))} />
          <span className="claude-question-option-label">{option.label}</span>
          {option.description && <span className="claude-question-option-description">{option.description}</span>}
        </label>
      ))}
      <label className="claude-question-option">
        <input type={type} name={name} disabled={disabled} checked={draft.customChosen} onChange={() => onChange(withCustomChosen(question, draft))} />
        <span className="claude-question-option-label">Do this instead:</span>
      </label>
      {draft.customChosen && (
        <GrowingText value={draft.custom} label="Do this instead" placeholder="Describe the answer you want" onChange={(custom) => onChange({ ...draft, custom })} />
      )}
    </div>
  );
}

export interface QuestionsCardProps {
  interaction: Interaction;
  busy: boolean;
  onAnswer(result: unknown): void;
  onSteer?: (text: string) => void;
  steerRef: RefObject<HTMLInputElement | null>;
}

export function QuestionsCard({ interaction, busy, onAnswer, onSteer, steerRef }: QuestionsCardProps) {
  const questions = interaction.questions ?? [];
  const [page, setPage] = useState(0);
  const [drafts, setDrafts] = useState<Record<string, QuestionDraft>>({});
  const question = questions[Math.min(page, questions.length - 1)];
  const several = questions.length > 1;
  return (
    <>
      {interaction.description && <p className="claude-card-text">{interaction.description}</p>}
      {several && (
        <div className="claude-question-pages">
          <span>
            Question {page + 1} of {questions.length}
          </span>
          <button type="button" className="secondary small" disabled={page === 0} onClick={() => setPage(page - 1)}>
            Previous
          </button>
          <button type="button" className="secondary small" disabled={page >= questions.length - 1} onClick={() => setPage(page + 1)}>
            Next
          </button>
        </div>
      )}
      {question && (
        <fieldset className="claude-question" disabled={busy}>
          {question.header && <legend className="claude-question-header">{question.header}</legend>}
          <p className="claude-question-question">{question.question}</p>
          <QuestionFields question={question} draft={drafts[question.id] ?? EMPTY_DRAFT} disabled={busy} onChange={(draft) => setDrafts({ ...drafts, [question.id]: draft })} />
        </fieldset>
      )}
      <div className="claude-card-buttons">
        <ShortcutButton digit={1} label="Cancel" disabled={busy} onClick={() => onAnswer(cancelQuestionsResult(interaction))} />
        <ShortcutButton
          digit={2}
          label="Submit answers"
          primary
          disabled={busy || !allAnswered(questions, drafts)}
          onClick={() => onAnswer(claudeQuestionsResult(interaction, answersOf(questions, drafts)))}
        />
      </div>
      {onSteer && <SteerField agent={interaction.provider} inputRef={steerRef} disabled={busy} onSteer={onSteer} />}
    </>
  );
}
