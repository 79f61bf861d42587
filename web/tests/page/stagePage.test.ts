// The stage page in Chromium, fed the statements the native side sends the show page: the song,
// the time left (amber and red at the marks), what comes next, the song's place, the silent
// host's banner, names kept as text, and texts sized by the viewport on a laptop and a phone.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { buildShowDocument, tableStatement } from "../support/showDocument.mjs";
import { evaluate, usePageHarness } from "./pageHarness";

const harness = usePageHarness();
let page: Page | undefined;

afterEach(async () => {
  await page?.close();
  page = undefined;
});

async function openStage(viewport: { width: number; height: number }): Promise<Page> {
  const opened = await harness.context.newPage();
  await opened.setViewportSize(viewport);
  const errors: string[] = [];
  opened.on("pageerror", (error) => errors.push(error.message));
  await opened.goto(new URL("stage.html", harness.baseUrl).href);
  await opened.waitForFunction(() => window.__quentaroBridgeHandlers != null, undefined, { timeout: 10_000 });
  expect(errors).toEqual([]);
  return opened;
}

const text = (p: Page, selector: string) => p.$eval(selector, (e) => e.textContent);
const colour = (p: Page, selector: string) => p.$eval(selector, (e) => getComputedStyle(e).color);

describe("stage page", () => {
  it("shows the song, the time left, the next song and its place, coloured at the marks", async () => {
    page = await openStage({ width: 1366, height: 768 });
    const show = buildShowDocument({ songs: 5 });
    await evaluate(page, `${tableStatement(show, 2, 3)} setTransportLength(240); setTransportPosition(150);`);

    expect(await text(page, ".stage-song")).toBe(`2 - ${show[2].songname}`);
    expect(await text(page, ".stage-time")).toBe("1:30");
    expect(await text(page, ".stage-next")).toBe(`Next: 3 - ${show[3].songname}`);
    expect(await text(page, ".stage-place")).toBe("Song 3 of 5");
    expect(await colour(page, ".stage-time")).toBe("rgb(250, 250, 250)");

    await evaluate(page, "setTransportPosition(215);");
    expect(await text(page, ".stage-time")).toBe("0:25");
    expect(await colour(page, ".stage-time")).toBe("rgb(251, 191, 36)");

    await evaluate(page, "setTransportPosition(235);");
    expect(await colour(page, ".stage-time")).toBe("rgb(239, 68, 68)");

    // The operator's own marks.
    await evaluate(page, "setStageMarks(60, 3); setTransportPosition(200);");
    expect(await colour(page, ".stage-time")).toBe("rgb(251, 191, 36)");
  });

  it("dims under the banner while the host is silent, and comes back", async () => {
    page = await openStage({ width: 1366, height: 768 });
    await evaluate(page, `${tableStatement(buildShowDocument({ songs: 5 }), 0, 1)} setHostSilentSeconds(4);`);
    expect(await text(page, ".stage-banner")).toBe("No reply from host for 4 s");
    expect(await page.$eval(".stage-banner", (e) => getComputedStyle(e).display)).toBe("block");
    expect(await page.$eval(".stage", (e) => getComputedStyle(e).opacity)).toBe("0.35");

    await evaluate(page, "setHostSilentSeconds(0);");
    expect(await page.$eval(".stage-banner", (e) => getComputedStyle(e).display)).toBe("none");
  });

  it("keeps a name from the network as text", async () => {
    page = await openStage({ width: 1366, height: 768 });
    const show = buildShowDocument({ songs: 2 });
    show[0].songname = '<img src=x onerror="window.__ran=1">';
    await evaluate(page, tableStatement(show, 0, 1));
    expect(await text(page, ".stage-song")).toBe(`0 - ${show[0].songname}`);
    expect(await page.$$eval(".stage img", (e) => e.length)).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { __ran?: number }).__ran)).toBeUndefined();
  });

  it.each([
    { width: 1366, height: 768 },
    { width: 390, height: 844 },
  ])("sizes its texts to the viewport at %o, the time and the top row whole", async (viewport) => {
    page = await openStage(viewport);
    await evaluate(
      page,
      `${tableStatement(buildShowDocument({ songs: 16 }), 12, 13)} setTransportLength(600); setTransportPosition(0);`,
    );
    const size = (selector: string) => page!.$eval(selector, (e) => parseFloat(getComputedStyle(e).fontSize));
    // Landscape: by the height; a phone held upright: as large as its width lets "10:00" be.
    const upright = viewport.width < viewport.height;
    expect(await size(".stage-time")).toBeGreaterThanOrEqual(upright ? viewport.width / 4 : viewport.height / 5);
    for (const selector of [".stage-place", ".stage-song", ".stage-next"])
      expect(await size(selector)).toBeGreaterThanOrEqual(upright ? viewport.width / 20 : viewport.height / 16);
    expect(await text(page, ".stage-time")).toBe("10:00");
    for (const selector of [".stage-time", ".stage-top"])
      expect(await page.$eval(selector, (e) => e.scrollWidth <= e.clientWidth), selector).toBe(true);
  });
});
