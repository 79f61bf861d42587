// What the operator's pointer and keys do: the native calls each action makes, in order and
// with its arguments, the selection ring, the context menus, the keyboard handed back after a
// press anywhere, the keys handed over and the keys a text field keeps.
import type { Page } from "playwright-core";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { buildShowDocument, tableStatement } from "../support/showDocument.mjs";
import { clearNativeCalls, evaluate, nativeCalls, openPlayer, songRow, usePageHarness, type NativeCall } from "./pageHarness";

const harness = usePageHarness();
let page: Page;

const markerRow = (cue: number, index: number) => `${songRow(cue)} + tr .marker-detail-row:nth-child(${index + 1})`;
const GRAB: NativeCall = { name: "keyboardGrab", params: [] };
const call = (name: string, ...params: unknown[]): NativeCall => ({ name, params });
const grabWithKey = (code: string, repeat = false) => call("keyboardGrab", code, repeat);
const VIEWPORT = '[data-slot="scroll-area-viewport"]';
const scrollTop = (p: Page) => p.$eval(VIEWPORT, (v) => v.scrollTop);

/** Records the target of every press from now on, to show where a click really landed. */
async function watchPresses(p: Page): Promise<void> {
  await p.evaluate(() => {
    const w = window as unknown as { __pressedOn?: Element };
    window.addEventListener("pointerdown", (e) => (w.__pressedOn = e.target as Element), true);
  });
}

async function pressedOn(p: Page, selector: string): Promise<boolean> {
  return p.evaluate((sel) => (window as unknown as { __pressedOn?: Element }).__pressedOn?.matches(sel) === true, selector);
}

/** A show of 16 songs with song 0's markers open, and no native call recorded yet. */
beforeEach(async () => {
  page = await openPlayer(harness);
  await evaluate(page, tableStatement(buildShowDocument(), 0, 1));
  await page.click(`${songRow(0)} [data-expand-toggle]`);
  await page.locator(markerRow(0, 4)).waitFor();
  await clearNativeCalls(page);
});

afterEach(async () => {
  await page?.close();
});

describe("pointer actions", () => {
  it.each<{ name: string; act: (p: Page) => Promise<unknown>; calls: NativeCall[] }>([
    { name: "fire button of a song", act: (p) => p.click(`${songRow(5)} .show-table-action`), calls: [call("fireCue", 5), GRAB] },
    { name: "click on a song row", act: (p) => p.click(`${songRow(6)} > td:nth-child(2)`), calls: [GRAB] },
    {
      name: "double-click on a song row",
      act: (p) => p.dblclick(`${songRow(6)} > td:nth-child(2)`),
      calls: [GRAB, GRAB, call("setNextCue", 6), GRAB],
    },
    {
      name: "double-click on a song's fire button",
      act: (p) => p.dblclick(`${songRow(6)} .show-table-action`),
      calls: [call("fireCue", 6), GRAB, call("fireCue", 6), GRAB, call("setNextCue", 6), GRAB],
    },
    { name: "double-click on an expand toggle", act: (p) => p.dblclick(`${songRow(6)} [data-expand-toggle]`), calls: [GRAB, GRAB] },
    { name: "click on a marker row", act: (p) => p.click(`${markerRow(0, 1)} > td:first-child`), calls: [GRAB] },
    {
      name: "fire button of a marker",
      act: (p) => p.click(`${markerRow(0, 3)} .show-table-action[data-action="fire-marker"]`),
      calls: [call("fireMarker", 0, 3), GRAB],
    },
    {
      name: "loop button of an inactive marker",
      act: (p) => p.click(`${markerRow(0, 1)} .marker-loop-button`),
      calls: [GRAB, call("setMarkerLoop", 0, 1, 1), GRAB],
    },
    {
      name: "loop button of the looping marker",
      act: async (p) => {
        await evaluate(p, "setCurrentMarkerLoop(0, 1, 1);");
        await p.click(`${markerRow(0, 1)} .marker-loop-button`);
      },
      calls: [GRAB, call("setMarkerLoop", 0, 1, 0), GRAB],
    },
    {
      name: "loop button while another marker loops",
      act: async (p) => {
        await evaluate(p, "setCurrentMarkerLoop(0, 2, 1);");
        await p.click(`${markerRow(0, 1)} .marker-loop-button`);
      },
      calls: [GRAB, call("setMarkerLoop", 0, 1, 1), GRAB],
    },
  ])("$name", async ({ act, calls }) => {
    await act(page);
    await expect.poll(() => nativeCalls(page)).toEqual(calls);
  });

  it("selects a row with a click and clears the selection with a double-click", async () => {
    const ring = () => page.$eval(songRow(6), (row) => getComputedStyle(row).boxShadow);
    await page.click(`${songRow(6)} > td:nth-child(2)`);
    await expect.poll(ring).toContain("rgba(149, 153, 226, 0.6)");

    await page.click(`${songRow(7)} [data-expand-toggle]`);
    await page.click(`${songRow(8)} .show-table-action`);
    expect(await page.locator(".show-song-row-selected").getAttribute("data-cue-row")).toBe("6");

    await page.dblclick(`${songRow(6)} > td:nth-child(2)`);
    await expect.poll(() => page.locator(".show-song-row-selected").count()).toBe(0);
    expect(await ring()).toBe("none");
  });

  it("toggles the marker panel twice on a double-click of the expand toggle", async () => {
    await page.dblclick(`${songRow(6)} [data-expand-toggle]`);
    await page.click(`${songRow(6)} [data-expand-toggle]`);
    await expect.poll(() => page.locator(`${songRow(6)} + tr .marker-detail-panel`).count()).toBe(1);
  });

  it("leaves no button with the keyboard focus", async () => {
    await page.click(`${songRow(3)} .show-table-action`);
    await page.click(`${markerRow(0, 0)} .marker-loop-button`);
    expect(await page.evaluate(() => document.activeElement?.tagName)).toBe("BODY");
  });
});

describe("context menus", () => {
  it.each([
    { row: songRow(2), item: "Edit Song Info", calls: [call("editSongInfo", 2)] },
    { row: markerRow(0, 4), item: "Delete Marker", calls: [call("deleteMarker", 4, 0)] },
    { row: songRow(2), item: "Cancel", calls: [] },
    { row: markerRow(0, 4), item: "Cancel", calls: [] },
  ])("$item on $row", async ({ row, item, calls }) => {
    await page.click(`${row} > td:first-child`, { button: "right" });
    const menu = page.locator(".show-table-context");
    await menu.waitFor();
    await menu.getByText(item, { exact: true }).click();

    await expect.poll(() => page.locator(".show-table-context").count()).toBe(0);
    expect(await nativeCalls(page)).toEqual(calls);
  });

  it("opens at the pointer with the menu's items and look", async () => {
    await page.mouse.click(300, 400, { button: "right" });
    const menu = page.locator(".show-table-context");
    await menu.waitFor();

    const look = await menu.evaluate((element) => {
      const css = getComputedStyle(element);
      const box = element.getBoundingClientRect();
      return {
        items: [...element.children].map((c) => c.textContent || c.getAttribute("role")),
        background: css.backgroundColor,
        border: css.borderTopColor,
        radius: css.borderTopLeftRadius,
        minWidth: css.minWidth,
        at: [Math.round(box.left), Math.round(box.top)],
      };
    });
    expect(look).toMatchObject({ background: "rgb(38, 38, 38)", border: "rgb(58, 58, 58)", radius: "10px", minWidth: "144px", at: [300, 400] });
    expect(look.items).toHaveLength(3);
    expect(look.items[1]).toBe("separator");

    // A press outside closes it and reaches nothing below.
    await page.mouse.click(50, 650);
    await expect.poll(() => menu.count()).toBe(0);
    expect(await nativeCalls(page)).toEqual([]);
  });
});

describe("keys", () => {
  it.each([
    { key: "a", code: "KeyA" },
    { key: "ArrowDown", code: "ArrowDown" },
    { key: "ArrowRight", code: "ArrowRight" },
    { key: "Space", code: "Space" },
    { key: "PageDown", code: "PageDown" },
    { key: "PageUp", code: "PageUp" },
    { key: ",", code: "Comma" },
    { key: ".", code: "Period" },
    { key: "F11", code: "F11" },
    { key: "Escape", code: "Escape" },
  ])("$key is swallowed and handed to the native side once as $code", async ({ key, code }) => {
    const seen = await page.evaluate(() => {
      const w = window as unknown as { __keysSeen: string[]; __lastKey?: KeyboardEvent };
      w.__keysSeen = [];
      window.addEventListener("keydown", (e) => (w.__lastKey = e), true);
      document.body.addEventListener("keydown", (e) => w.__keysSeen.push(e.key));
      return w.__keysSeen;
    });
    expect(seen).toEqual([]);

    const scrollBefore = await scrollTop(page);
    await page.keyboard.press(key);

    await expect.poll(() => nativeCalls(page)).toEqual([grabWithKey(code)]);
    expect(
      await page.evaluate(() => {
        const w = window as unknown as { __keysSeen: string[]; __lastKey?: KeyboardEvent };
        return { seen: w.__keysSeen, prevented: w.__lastKey?.defaultPrevented };
      }),
    ).toEqual({ seen: [], prevented: true });
    expect(await scrollTop(page)).toBe(scrollBefore);
  });

  it("hands over a held key's repeats as repeats", async () => {
    await page.keyboard.down("ArrowRight");
    await page.keyboard.down("ArrowRight");
    await page.keyboard.down("ArrowRight");
    await page.keyboard.up("ArrowRight");
    await expect
      .poll(() => nativeCalls(page))
      .toEqual([grabWithKey("ArrowRight"), grabWithKey("ArrowRight", true), grabWithKey("ArrowRight", true)]);
  });

  it("hands over no modifier on its own, only the key it modifies", async () => {
    const modifiers = ["Shift", "Control", "Alt", "Meta"];
    for (const modifier of modifiers) {
      await page.keyboard.down(modifier);
      await page.keyboard.press("PageDown");
      await page.keyboard.up(modifier);
    }
    await expect.poll(() => nativeCalls(page)).toEqual(modifiers.flatMap(() => [GRAB, grabWithKey("PageDown")]));
  });
});

describe("the keyboard handed back after a press", () => {
  beforeEach(async () => {
    await watchPresses(page);
  });

  it.each<{ place: string; landsOn: string; act: (p: Page) => Promise<unknown>; check?: (p: Page, before: number) => Promise<void> }>([
    { place: "a song row", landsOn: `${songRow(6)} > td`, act: (p) => p.click(`${songRow(6)} > td:nth-child(3)`) },
    {
      place: "the empty area below the rows",
      landsOn: VIEWPORT,
      act: async (p) => {
        await evaluate(p, tableStatement(buildShowDocument({ songs: 3 }), 0, 1));
        await p.locator(songRow(3)).waitFor({ state: "detached" });
        const bottom = await p.$eval(".show-player-table", (t) => t.getBoundingClientRect().bottom);
        await p.mouse.click(400, bottom + 60);
      },
    },
    { place: "the header row", landsOn: ".show-player-table > thead th", act: (p) => p.click(".show-player-table > thead th:nth-child(2)") },
    {
      place: "the margin of an open marker panel",
      landsOn: ".marker-detail-panel",
      act: (p) => p.click(`${songRow(0)} + tr .marker-detail-panel`, { position: { x: 10, y: 60 } }),
    },
    {
      place: "the header of an open marker panel",
      landsOn: ".marker-detail-table thead th",
      act: (p) => p.click(`${songRow(0)} + tr .marker-detail-table thead th:nth-child(2)`),
    },
    { place: "a marker row", landsOn: ".marker-detail-row > td", act: (p) => p.click(`${markerRow(0, 2)} > td:nth-child(2)`) },
    {
      place: "one row, released on another",
      landsOn: `${songRow(6)} > td`,
      act: async (p) => {
        const from = (await p.locator(`${songRow(6)} > td:nth-child(3)`).boundingBox())!;
        const to = (await p.locator(`${songRow(8)} > td:nth-child(3)`).boundingBox())!;
        await p.mouse.move(from.x + 5, from.y + from.height / 2);
        await p.mouse.down();
        await p.mouse.move(to.x + 5, to.y + to.height / 2, { steps: 4 });
        await p.mouse.up();
      },
    },
    {
      place: "the scroll bar's track",
      landsOn: '[data-slot="scroll-area-scrollbar"]',
      act: async (p) => {
        await p.hover(".show-player-table > thead th:nth-child(2)");
        const bar = (await p.locator('[data-slot="scroll-area-scrollbar"]').boundingBox())!;
        await p.mouse.click(bar.x + bar.width / 2, bar.y + bar.height - 20);
      },
      check: async (p, before) => expect(await scrollTop(p)).toBeGreaterThan(before),
    },
    {
      place: "the scroll bar's thumb, dragged",
      landsOn: ".show-scroll-area-thumb",
      act: async (p) => {
        await p.hover(".show-player-table > thead th:nth-child(2)");
        const thumb = (await p.locator(".show-scroll-area-thumb").boundingBox())!;
        await p.mouse.move(thumb.x + thumb.width / 2, thumb.y + thumb.height / 2);
        await p.mouse.down();
        await p.mouse.move(thumb.x + thumb.width / 2, thumb.y + thumb.height / 2 + 80, { steps: 4 });
        await p.mouse.up();
      },
      check: async (p, before) => expect(await scrollTop(p)).toBeGreaterThan(before),
    },
  ])("after a click on $place", async ({ landsOn, act, check }) => {
    const before = await scrollTop(page);
    await act(page);

    expect(await pressedOn(page, landsOn)).toBe(true);
    await expect.poll(() => nativeCalls(page)).toEqual([GRAB]);
    await check?.(page, before);
  });
});

describe("a text field of the page", () => {
  const TYPED = "Cue 5, then 6. Done";

  it.each([
    { field: "<input>", html: '<input id="field">' },
    { field: '<input type="search">', html: '<input id="field" type="search">' },
    { field: "<textarea>", html: '<textarea id="field"></textarea>' },
    { field: "contenteditable", html: '<div id="field" contenteditable="true" style="min-height: 20px"></div>' },
  ])("keeps the keys typed into it: $field", async ({ html }) => {
    await page.evaluate((markup) => {
      const holder = document.createElement("div");
      holder.style.cssText = "position: fixed; top: 200px; left: 200px; width: 300px; z-index: 10; background: white";
      holder.innerHTML = markup;
      document.body.appendChild(holder);
    }, html);

    await page.click("#field");
    await page.keyboard.type(TYPED);
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("Backspace");
    const content = () => page.$eval("#field", (f) => ("value" in f ? String(f.value) : f.textContent));
    expect(await content()).toBe("Cue 5, then 6. Doe");
    expect(await nativeCalls(page)).toEqual([]);

    // Once the operator leaves it, the keys are the native side's again.
    await page.click(".show-player-table > thead th:nth-child(2)");
    await page.keyboard.press("ArrowRight");
    await expect.poll(() => nativeCalls(page)).toEqual([GRAB, grabWithKey("ArrowRight")]);
    expect(await content()).toBe("Cue 5, then 6. Doe");
  });

  it("is never a check box: a check box's keys are the native side's", async () => {
    await page.evaluate(() => {
      const box = document.createElement("input");
      box.type = "checkbox";
      box.id = "box";
      box.style.cssText = "position: fixed; top: 200px; left: 200px; z-index: 10";
      document.body.appendChild(box);
    });

    await page.click("#box");
    await page.keyboard.press("Space");
    await expect.poll(() => nativeCalls(page)).toEqual([GRAB, grabWithKey("Space")]);
    expect(await page.$eval("#box", (b) => (b as HTMLInputElement).checked)).toBe(true);
  });
});
