// The agent's plan for the turn: each step with ✓ when completed, ● in progress, ○ pending.
import type { PlanStep } from "./conversationTypes";

const MARKS: Record<PlanStep["status"], string> = { completed: "✓", inProgress: "●", pending: "○" };

export function PlanCard({ steps }: { steps: readonly PlanStep[] }) {
  return (
    <section className="conversation-card conversation-plan" aria-label="Plan">
      <span className="conversation-field-name">Plan</span>
      <ol>
        {steps.map((step, index) => (
          <li key={index} className={`is-${step.status}`}>
            <span className="conversation-plan-mark" aria-label={step.status}>
              {MARKS[step.status]}
            </span>{" "}
            {step.step}
          </li>
        ))}
      </ol>
    </section>
  );
}
