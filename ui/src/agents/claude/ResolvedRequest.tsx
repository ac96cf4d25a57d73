// An answered (or withdrawn) request: its title, the line saying how it ended, and for
// questions the answers given, a text of one's own marked as such.
import type { ConversationMessage, Interaction } from "../conversation/conversationTypes";
import { isCustomAnswer } from "./questionAnswers";

export function ResolvedRequest({ interaction, message }: { interaction: Interaction; message: ConversationMessage }) {
  const answers = message.resolvedAnswers ?? {};
  const questions = (interaction.questions ?? []).filter((question) => (answers[question.id] ?? "") !== "");
  return (
    <>
      <p className="claude-card-resolution" role="status">
        {message.resolution}
      </p>
      {questions.length > 0 && (
        <dl className="claude-card-details">
          {questions.map((question) => (
            <div key={question.id}>
              <dt>{question.question}</dt>
              <dd>
                {answers[question.id]}
                {isCustomAnswer(question, answers[question.id]) && <span className="claude-card-custom"> (custom answer)</span>}
              </dd>
            </div>
          ))}
        </dl>
      )}
    </>
  );
}
