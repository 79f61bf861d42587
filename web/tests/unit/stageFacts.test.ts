// The stage page's rules against the cases the program's own stage view answers too.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { bannerText, isDimmed, placeText, sane, timeLeftText, urgencyOf, type Transport } from "../../src/stage/facts";

interface Case {
  transport?: [number, number] | null;
  thresholds?: [number, number];
  text?: string;
  urgency?: string;
  current?: number;
  count?: number;
  silentSeconds?: number;
  dimmed?: boolean;
}

const cases = JSON.parse(
  readFileSync(new URL("../../../tests/show/stage-facts-cases.json", import.meta.url), "utf8"),
) as Record<string, Case[]>;

const transportOf = (c: Case): Transport | null =>
  c.transport ? { maxPosition: c.transport[0], position: c.transport[1] } : null;

describe("stage facts", () => {
  it.each(cases.timeLeft)("time left of %j", (c) => {
    expect(timeLeftText(transportOf(c))).toBe(c.text);
  });

  it.each(cases.urgency)("urgency of %j", (c) => {
    const [warningSeconds, dangerSeconds] = c.thresholds!;
    expect(urgencyOf(transportOf(c), sane({ warningSeconds, dangerSeconds }))).toBe(c.urgency);
  });

  it.each(cases.place)("place of %j", (c) => {
    expect(placeText(c.current!, c.count!)).toBe(c.text);
  });

  it.each(cases.banner)("banner of %j", (c) => {
    expect(isDimmed(c.silentSeconds!)).toBe(c.dimmed);
    expect(bannerText(c.silentSeconds!)).toBe(c.text);
  });

  it("keeps texts short and marks sane whatever the numbers", () => {
    expect(timeLeftText({ maxPosition: Number.NaN, position: 0 })).toBe("-");
    expect(timeLeftText({ maxPosition: 240, position: Number.POSITIVE_INFINITY })).toBe("4:00");
    expect(sane({ warningSeconds: Number.NaN, dangerSeconds: 1e9 })).toEqual({ warningSeconds: 600, dangerSeconds: 600 });
  });
});
