import { beforeEach, describe, expect, it } from "vitest";
import { githubCliAvailability, requestGithubCliAvailability, resetGithubCliAvailabilityForTests, setGithubCliAvailability } from "./githubCliAvailability";

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

describe("GitHub CLI availability", () => {
  beforeEach(resetGithubCliAvailabilityForTests);

  it("asks once and takes a boolean answer", async () => {
    const answer = deferred<boolean | undefined>();
    let asked = 0;
    const ask = () => {
      asked += 1;
      return answer.promise;
    };
    requestGithubCliAvailability(ask);
    requestGithubCliAvailability(ask);
    answer.resolve(true);
    await answer.promise;
    expect(asked).toBe(1);
    expect(githubCliAvailability()).toBe(true);
  });

  it("ignores a query that a tool report overtook", async () => {
    const answer = deferred<boolean | undefined>();
    requestGithubCliAvailability(() => answer.promise);
    setGithubCliAvailability(false);
    answer.resolve(true);
    await answer.promise;
    expect(githubCliAvailability()).toBe(false);
  });

  it("stays unknown after a failed or non-boolean answer", async () => {
    const answer = deferred<boolean | undefined>();
    requestGithubCliAvailability(() => answer.promise);
    answer.resolve(undefined);
    await answer.promise;
    expect(githubCliAvailability()).toBeUndefined();
  });
});
