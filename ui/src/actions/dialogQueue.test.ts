import { describe, expect, it } from "vitest";
import { DialogQueue } from "./dialogQueue";

describe("the action's questions", () => {
  it("shows one question at a time, in the order asked, each settling its own asker", async () => {
    const queue = new DialogQueue();
    const confirmed = queue.confirm("Reset?");
    const prompted = queue.prompt("Which parent?", "1");
    expect(queue.current()).toMatchObject({ kind: "confirm", text: "Reset?" });
    queue.answer({ ok: false });
    expect(queue.current()).toMatchObject({ kind: "prompt", text: "Which parent?", defaultValue: "1" });
    queue.answer({ ok: true, value: "2" });
    expect(queue.current()).toBeNull();
    expect(await confirmed).toBe(false);
    expect(await prompted).toBe("2");
  });

  it.each([
    [{ ok: false } as const, null],
    [{ ok: true } as const, ""],
    [{ ok: true, value: " 3 " } as const, " 3 "],
  ])("a prompt answered %j gives %j", async (answer, value) => {
    const queue = new DialogQueue();
    const prompted = queue.prompt("Which parent?", "1");
    queue.answer(answer);
    expect(await prompted).toBe(value);
  });

  it("numbers each question, tells its listeners, and ignores an answer with nothing asked", async () => {
    const queue = new DialogQueue();
    let told = 0;
    queue.subscribe(() => (told += 1));
    queue.answer({ ok: true });
    const first = queue.notice("Choose a parent number between 1 and 2.");
    const firstId = queue.current()?.id;
    queue.answer({ ok: true });
    await first;
    void queue.notice("Again");
    expect(queue.current()?.id).not.toBe(firstId);
    expect(told).toBe(3);
  });
});
