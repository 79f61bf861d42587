// The stage page on a phone of the stage, in Chromium: the built site served under the link's
// code with the program's security headers, the states pushed on its WebSocket shown as they
// come (names kept as text), the view dimmed when the laptop goes away and back when it returns,
// the page telling that a replaced link no longer works, and never a frame sent to the laptop.
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";
import { launchChromium } from "../support/chromium.mjs";
import { OPCODE, startStageShareStub } from "../support/stageShareStub.mjs";
import { sampleStageMessage } from "../support/stageMessage.mjs";

const code = "k7m3p9q2x4zh";
const prefix = `/s/${code}/`;
const lostBanner = "Lost the connection to the show laptop";
const goneBanner = "This link no longer works: scan the new code";

const state = { ...sampleStageMessage };

let context: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let stub: Awaited<ReturnType<typeof startStageShareStub>>;
let page: Page | undefined;
let pageErrors: string[] = [];

beforeAll(async () => {
  const browser = await launchChromium();
  closeBrowser = browser.close;
  context = browser.context;
  // Whatever the page's policy turns away (an inline script or style, an address elsewhere).
  await context.addInitScript(() => {
    const w = window as unknown as { __violations: string[] };
    w.__violations = [];
    document.addEventListener("securitypolicyviolation", (e) =>
      w.__violations.push(`${e.violatedDirective} ${e.blockedURI}`),
    );
  });
});

afterAll(async () => {
  await closeBrowser?.();
});

beforeEach(async () => {
  stub = await startStageShareStub(inject("siteDir"), code);
  pageErrors = [];
});

afterEach(async () => {
  try {
    if (page) expect(await violations(page)).toEqual([]);
    expect(pageErrors).toEqual([]);
    // The socket is the laptop's to speak on: at most the browser's answer to its close.
    expect(stub.received.filter((f) => f.opcode !== OPCODE.close)).toEqual([]);
  } finally {
    await page?.close();
    page = undefined;
    await stub.close();
  }
});

/** Opens the link's page (or a file name under it) and waits until it is on the WebSocket. */
async function openLink(file = ""): Promise<Page> {
  const opened = await context.newPage();
  await opened.setViewportSize({ width: 390, height: 844 });
  opened.on("pageerror", (error) => pageErrors.push(error.message));
  await opened.goto(stub.pageUrl + file);
  await expect.poll(() => stub.socketCount(), { timeout: 10_000 }).toBe(1);
  return opened;
}

/** What the policy turned away, but for the page's empty icon (data:,), which shows nothing either way. */
const violations = async (p: Page) =>
  (await p.evaluate(() => (window as unknown as { __violations: string[] }).__violations)).filter(
    (v) => v !== "img-src data",
  );

const text = (selector: string) => page!.$eval(selector, (e) => e.textContent);
const colour = (selector: string) => page!.$eval(selector, (e) => getComputedStyle(e).color);
const bannerShown = () => page!.$eval(".stage-banner", (e) => getComputedStyle(e).display !== "none");
const opacity = () => page!.$eval(".stage", (e) => getComputedStyle(e).opacity);

describe("stage page under a link's code", () => {
  it("shows the pushed texts as given, coloured and dimmed as in the program's web view", async () => {
    page = await openLink();
    expect(stub.requests).toEqual(
      expect.arrayContaining([
        `GET ${prefix}`,
        `GET ${prefix}quentaro-bridge-init.js`,
        expect.stringMatching(new RegExp(`^GET ${prefix}assets/stage-[^/]+\\.js$`)),
        expect.stringMatching(new RegExp(`^GET ${prefix}assets/stage-[^/]+\\.css$`)),
        `GET ${prefix}ws`,
      ]),
    );

    stub.push(JSON.stringify(state));
    await expect.poll(() => text(".stage-song")).toBe("2 - Song 2");
    expect(await text(".stage-time")).toBe("1:30");
    expect(await text(".stage-next")).toBe("Next: 3 - Song 3");
    expect(await text(".stage-place")).toBe("Song 3 of 5");
    expect(await text(".stage-motion")).toBe("Playing");
    expect(await colour(".stage-motion")).toBe("rgb(34, 197, 94)");
    expect(await colour(".stage-time")).toBe("rgb(251, 191, 36)");
    expect(await bannerShown()).toBe(false);

    // The page in the web view's statements means nothing here: only the laptop's states count.
    await page.evaluate("setHostSilentSeconds(9); setTransportLength(240); setTransportPosition(10);");
    expect(await text(".stage-time")).toBe("1:30");
    expect(await bannerShown()).toBe(false);

    stub.push(JSON.stringify({ ...state, urgency: "danger", timeLeft: "0:08", motion: "Paused" }));
    await expect.poll(() => colour(".stage-time")).toBe("rgb(239, 68, 68)");
    expect(await colour(".stage-motion")).toBe("rgb(161, 161, 170)");

    stub.push(JSON.stringify({ ...state, dimmed: true, banner: "No reply from host for 4 s" }));
    await expect.poll(() => bannerShown()).toBe(true);
    expect(await text(".stage-banner")).toBe("No reply from host for 4 s");
    expect(await opacity()).toBe("0.35");
  });

  it("replaces a state with the next one at once, and passes over what it cannot read", async () => {
    page = await openLink("stage.html");
    stub.push(JSON.stringify(state));
    await expect.poll(() => text(".stage-time")).toBe("1:30");

    stub.push("not a state");
    stub.push(JSON.stringify({ ...state, timeLeft: 89 }));
    stub.push(JSON.stringify({ ...state, timeLeft: "1:29" }));
    await expect.poll(() => text(".stage-time"), { timeout: 500, interval: 20 }).toBe("1:29");
  });

  it("dims under its banner when the laptop closes the socket, and is back once it accepts again", async () => {
    page = await openLink();
    stub.push(JSON.stringify(state));
    await expect.poll(() => text(".stage-song")).toBe("2 - Song 2");

    stub.accepting = false;
    stub.dropSockets();
    await expect.poll(() => text(".stage-banner")).toBe(lostBanner);
    expect(await bannerShown()).toBe(true);
    expect(await opacity()).toBe("0.35");
    // The last texts stay readable under it.
    expect(await text(".stage-song")).toBe("2 - Song 2");

    await expect.poll(() => stub.refused, { timeout: 10_000 }).toBe(1);
    expect(await text(".stage-banner")).toBe(lostBanner);

    stub.latest = JSON.stringify({ ...state, song: "3 - Song 3" });
    stub.accepting = true;
    await expect.poll(() => text(".stage-song"), { timeout: 10_000 }).toBe("3 - Song 3");
    expect(await bannerShown()).toBe(false);
    expect(await opacity()).toBe("1");
    expect(stub.socketCount()).toBe(1);
  });

  it("says the link no longer works once its page answers 404, and stops trying often", async () => {
    page = await openLink();
    stub.push(JSON.stringify(state));
    await expect.poll(() => text(".stage-song")).toBe("2 - Song 2");

    stub.retire();
    await expect.poll(() => text(".stage-banner"), { timeout: 10_000 }).toBe(goneBanner);
    expect(stub.requests).toContain(`HEAD ${prefix}`);
    expect(await bannerShown()).toBe(true);

    const attempts = () => stub.requests.filter((r) => r === `GET ${prefix}ws`).length;
    const before = attempts();
    await new Promise((resolve) => setTimeout(resolve, 3500));
    expect(attempts()).toBe(before);
    expect(await text(".stage-banner")).toBe(goneBanner);
  });

  it("keeps a name from the network as text", async () => {
    page = await openLink();
    const song = '<img src=x onerror="window.__ran=1">';
    stub.push(JSON.stringify({ ...state, song, next: "Next: <b>3</b>" }));
    await expect.poll(() => text(".stage-song")).toBe(song);
    expect(await text(".stage-next")).toBe("Next: <b>3</b>");
    expect(await page.$$eval("img, b", (e) => e.length)).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { __ran?: number }).__ran)).toBeUndefined();
    expect(stub.requests).not.toContain(`GET ${prefix}x`);
  });
});
