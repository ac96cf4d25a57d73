// A resumed thread's turns as the conversation shows them, in order, with the threads its
// delegated tasks reached: a sub-agent activity item names the task that reached its thread.
import type { ConversationMessage } from "../conversation/conversationTypes";
import { arrayOf, filledText, objectOf, textOf } from "../claude/json";
import { asyncQuestionsOf } from "./codexAsyncQuestions";
import { isSubAgentActivity, namedTask, reportedTask, reportedTasks, subAgentReport, subAgentReported, taskDelegated, type CodexDelegations } from "./codexDelegations";
import { agentMessageText, codexAgent, isDelegatedTask, itemActivity, userMessageText } from "./codexItems";

export interface RebuiltThread {
  messages: ConversationMessage[];
  delegations: CodexDelegations;
}

export function threadMessages(turns: readonly unknown[], storedImages: (text: string) => readonly string[], known: CodexDelegations = {}): RebuiltThread {
  const messages: ConversationMessage[] = [];
  let delegations = known;
  turns.forEach((turnValue, turnIndex) => {
    const turn = objectOf(turnValue) ?? {};
    const turnId = filledText(turn.id) ?? `turn-${turnIndex}`;
    arrayOf(turn.items).forEach((itemValue, itemIndex) => {
      const item = objectOf(itemValue);
      if (!item) return;
      const id = filledText(item.id) ?? `${turnId}-item-${itemIndex}`;
      if (item.type === "userMessage") {
        const texts = arrayOf(item.content).map(objectOf).filter((part) => part?.type === "text").map((part) => textOf(part?.text) ?? "");
        messages.push({ id, role: "user", text: userMessageText(item, storedImages(texts.join("\n"))), turnId });
        return;
      }
      if (item.type === "agentMessage") {
        const text = agentMessageText(item);
        if (text !== null) messages.push({ id, role: "assistant", text, agent: codexAgent(item), turnId, asyncQuestions: asyncQuestionsOf(item) });
        return;
      }
      if (isSubAgentActivity(item)) {
        const report = subAgentReport(item);
        delegations = subAgentReported(delegations, report);
        for (const taskId of reportedTasks(delegations, report)) {
          const index = messages.findIndex((message) => message.id === taskId && message.activity);
          if (index >= 0) messages[index] = { ...messages[index], activity: reportedTask(messages[index].activity!, report) };
        }
        return;
      }
      const activity = itemActivity(item, id, true);
      if (!activity) return;
      if (isDelegatedTask(item)) {
        delegations = taskDelegated(delegations, activity);
        messages.push({ id, role: "activity", text: "", activity: namedTask(activity, delegations), turnId });
        return;
      }
      messages.push({ id, role: "activity", text: "", activity, turnId });
    });
  });
  return { messages, delegations };
}
