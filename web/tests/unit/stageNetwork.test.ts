// The stage page on a phone: reading the program's pushed states, the WebSocket's address from
// the page's, and the feed that shows the states, dims the view when the socket goes and tries
// again (faster while the laptop is merely away, slowly once the link is gone).
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  StageFeed,
  blankMessage,
  goneBanner,
  goneRetryMs,
  silentSocketMs,
  lostBanner,
  maxMessageLength,
  maxTextLength,
  parseStageMessage,
  stageSocketUrl,
  type FeedSocket,
  type PageState,
  type StageMessage,
} from "../../src/stage/network";
import { sampleStageMessage } from "../support/stageMessage.mjs";

const full: StageMessage = { ...sampleStageMessage };
const json = (value: unknown) => JSON.stringify(value);
const silent = "No reply from host for 4 s";
const markup = '<img src=x onerror="window.__ran=1">';

describe("parseStageMessage", () => {
  it.each([
    ["the whole state", json(full), full],
    ["a silent host", json({ ...full, dimmed: true, banner: silent }), { ...full, dimmed: true, banner: silent }],
    ["an empty object", "{}", blankMessage],
    ["some fields", json({ song: "Intro", urgency: "danger" }), { ...blankMessage, song: "Intro", urgency: "danger" }],
    ["fields it does not know", json({ ...full, tempo: 120, extra: { deep: [1, 2] } }), full],
    ["a name that is markup", json({ song: markup }), { ...blankMessage, song: markup }],
    ["a prototype's field", '{"__proto__":{"song":"from the prototype","dimmed":true}}', blankMessage],
  ])("reads %s", (_, text, expected) => {
    expect(parseStageMessage(text)).toEqual(expected);
  });

  it.each([
    ["empty text", ""],
    ["not JSON", "Song 2"],
    ["cut-off JSON", json(full).slice(0, -1)],
    ["null", "null"],
    ["a number", "42"],
    ["a string", json(json(full))],
    ["an array", "[]"],
    ["an array of a state", json([full])],
    ["a number for a text", json({ ...full, timeLeft: 90 })],
    ["null for a text", json({ ...full, banner: null })],
    ["an object for a text", json({ ...full, song: { toString: "x" } })],
    ["an array for a text", json({ ...full, next: ["Next"] })],
    ["an unknown urgency", json({ ...full, urgency: "purple" })],
    ["a number for the urgency", json({ ...full, urgency: 2 })],
    ["a string for dimmed", json({ ...full, dimmed: "true" })],
    ["a number for dimmed", json({ ...full, dimmed: 1 })],
    ["a huge message", json({ ...full, song: "a".repeat(maxMessageLength) })],
  ])("refuses %s", (_, text) => {
    expect(parseStageMessage(text)).toBeNull();
  });

  it("cuts a long text to its first characters, never inside one", () => {
    expect(parseStageMessage(json({ song: "a".repeat(1000) }))?.song).toBe("a".repeat(maxTextLength));
    const song = parseStageMessage(json({ song: "\u{1F3B8}".repeat(maxTextLength + 5) }))!.song;
    expect(Array.from(song)).toEqual(Array(maxTextLength).fill("\u{1F3B8}"));
  });
});

describe("stageSocketUrl", () => {
  const code = "23456789abcd";
  it.each([
    [`http://10.0.0.5:9280/s/${code}/`, `ws://10.0.0.5:9280/s/${code}/ws`],
    [`http://stage-laptop.local:9280/s/${code}/stage.html`, `ws://stage-laptop.local:9280/s/${code}/ws`],
    [`https://10.0.0.5/s/${code}/?from=qr#top`, `wss://10.0.0.5/s/${code}/ws`],
    [`http://[fe80::1]:9280/s/zyxwvutsrqpn/`, `ws://[fe80::1]:9280/s/zyxwvutsrqpn/ws`],
    // The program's own web view: the bridge, not a socket.
    ["https://juce.backend/stage.html", null],
    ["juce://juce.backend/stage.html", null],
    [`juce://juce.backend/s/${code}/`, null],
    [`file:///s/${code}/`, null],
    ["http://127.0.0.1:5000/stage.html", null],
    // Not a link's page.
    [`http://10.0.0.5:9280/s/${code}`, null],
    [`http://10.0.0.5:9280/s/${code}/ws`, null],
    [`http://10.0.0.5:9280/s/${code}/assets/stage-1.js`, null],
    [`http://10.0.0.5:9280/x/s/${code}/`, null],
    [`http://10.0.0.5:9280/s/${code.slice(1)}/`, null],
    [`http://10.0.0.5:9280/s/${code}e/`, null],
    [`http://10.0.0.5:9280/s/${code.toUpperCase()}/`, null],
    ["http://10.0.0.5:9280/s/0123456789ab/", null],
    ["http://10.0.0.5:9280/s/ilo23456789a/", null],
    ["not an address", null],
  ])("%s", (page, socket) => {
    expect(stageSocketUrl(page)).toBe(socket);
  });
});

class FakeSocket implements FeedSocket {
  static made: FakeSocket[] = [];
  onopen: FeedSocket["onopen"] = null;
  onmessage: FeedSocket["onmessage"] = null;
  onclose: FeedSocket["onclose"] = null;
  onerror: FeedSocket["onerror"] = null;
  closed = false;
  readonly sent: unknown[] = [];

  constructor(readonly url: string) {
    FakeSocket.made.push(this);
  }

  close(): void {
    this.closed = true;
  }

  send(data: unknown): void {
    this.sent.push(data);
  }

  open(): void {
    this.onopen?.call(this as unknown as WebSocket, new Event("open"));
  }

  receive(data: unknown): void {
    this.onmessage?.call(this as unknown as WebSocket, { data } as MessageEvent);
  }

  fail(): void {
    this.onerror?.call(this as unknown as WebSocket, new Event("error"));
    this.onclose?.call(this as unknown as WebSocket, { code: 1006 } as CloseEvent);
  }
}

describe("StageFeed", () => {
  const socketUrl = "ws://10.0.0.5:9280/s/23456789abcd/ws";
  let shown: StageMessage[];
  let pageState: PageState;
  let checks: number;
  let feed: StageFeed;

  const latest = () => shown[shown.length - 1];
  const latestSocket = () => FakeSocket.made[FakeSocket.made.length - 1];
  const start = (checkPage?: () => Promise<PageState>) => {
    feed = new StageFeed({
      socketUrl,
      show: (message) => shown.push(message),
      openSocket: (url) => new FakeSocket(url),
      checkPage:
        checkPage ??
        (async () => {
          checks++;
          return pageState;
        }),
    });
    feed.start();
  };

  /** Fails the latest attempt; the next one comes exactly `delay` ms later. */
  async function expectRetryAfter(delay: number) {
    const count = FakeSocket.made.length;
    latestSocket().fail();
    await vi.advanceTimersByTimeAsync(delay - 1);
    expect(FakeSocket.made).toHaveLength(count);
    await vi.advanceTimersByTimeAsync(1);
    expect(FakeSocket.made).toHaveLength(count + 1);
  }

  beforeEach(() => {
    vi.useFakeTimers();
    FakeSocket.made = [];
    shown = [];
    pageState = "there";
    checks = 0;
  });

  afterEach(() => {
    feed.stop();
    expect(FakeSocket.made.flatMap((socket) => socket.sent)).toEqual([]);
    vi.useRealTimers();
  });

  it("shows each state as it comes and passes over what it cannot read", () => {
    start();
    expect(latestSocket().url).toBe(socketUrl);
    latestSocket().open();
    latestSocket().receive(json(full));
    latestSocket().receive("not a state");
    latestSocket().receive(json({ ...full, urgency: "purple" }));
    latestSocket().receive(new ArrayBuffer(8));
    latestSocket().receive(json({ ...full, timeLeft: "1:29" }));
    expect(shown).toEqual([full, { ...full, timeLeft: "1:29" }]);
  });

  it("dims the last state under its banner when the socket goes, retrying after 1, 2, 4 then every 5 s", async () => {
    start();
    latestSocket().open();
    latestSocket().receive(json(full));
    for (const delay of [1000, 2000, 4000, 5000, 5000]) await expectRetryAfter(delay);
    expect(latest()).toEqual({ ...full, dimmed: true, banner: lostBanner });
    expect(FakeSocket.made.slice(0, -1).every((socket) => socket.closed)).toBe(true);
  });

  it("counts an open socket that says nothing for 12 s as lost, and each state as a sign of life", async () => {
    start();
    latestSocket().open();
    latestSocket().receive(json(full));
    await vi.advanceTimersByTimeAsync(silentSocketMs - 1000);
    latestSocket().receive(json(full)); // the program's repetition of an unchanged state
    await vi.advanceTimersByTimeAsync(silentSocketMs - 1);
    expect(FakeSocket.made).toHaveLength(1);
    expect(latest()).toEqual(full);
    await vi.advanceTimersByTimeAsync(1);
    expect(latestSocket().closed).toBe(true);
    expect(latest()).toEqual({ ...full, dimmed: true, banner: lostBanner });
    await vi.advanceTimersByTimeAsync(1000);
    expect(FakeSocket.made).toHaveLength(2);
  });

  it("starts the back-off again once an attempt opens, and undims with its first state", async () => {
    start();
    latestSocket().open();
    latestSocket().receive(json(full));
    await expectRetryAfter(1000);
    await expectRetryAfter(2000);
    latestSocket().open();
    expect(latest().banner).toBe(lostBanner);
    latestSocket().receive(json({ ...full, song: "3 - Song 3" }));
    expect(latest()).toEqual({ ...full, song: "3 - Song 3" });
    await expectRetryAfter(1000);
  });

  it("makes one attempt for a socket that both errs and closes, and none after stop", async () => {
    start();
    latestSocket().fail();
    await vi.advanceTimersByTimeAsync(60_000);
    // The second attempt is still under way: nothing more.
    expect(FakeSocket.made).toHaveLength(2);
    feed.stop();
    expect(latestSocket().closed).toBe(true);
    latestSocket().fail();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(FakeSocket.made).toHaveLength(2);
  });

  it("says the link no longer works while the page answers 404, and tries only every 30 s", async () => {
    start();
    latestSocket().open();
    latestSocket().receive(json(full));
    pageState = "gone";
    latestSocket().fail();
    await vi.advanceTimersByTimeAsync(0);
    expect(latest()).toEqual({ ...full, dimmed: true, banner: goneBanner });
    await vi.advanceTimersByTimeAsync(5000);
    expect(FakeSocket.made).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(goneRetryMs - 5000);
    expect(FakeSocket.made).toHaveLength(2);
    await expectRetryAfter(goneRetryMs);
    expect(latest().banner).toBe(goneBanner);

    // The page is served again (the laptop answers, the link is back): the quick pace again.
    pageState = "there";
    latestSocket().fail();
    await vi.advanceTimersByTimeAsync(0);
    expect(latest().banner).toBe(lostBanner);
    await vi.advanceTimersByTimeAsync(1000);
    expect(FakeSocket.made).toHaveLength(4);
  });

  it("keeps its banner and pace when the page cannot be asked", async () => {
    start(async () => {
      checks++;
      throw new TypeError("Failed to fetch");
    });
    await expectRetryAfter(1000);
    await expectRetryAfter(2000);
    await expectRetryAfter(4000);
    expect(checks).toBe(3);
    expect(latest().banner).toBe(lostBanner);
  });

  it("asks about the page once at a time, and takes no late answer over an open socket", async () => {
    const answers: ((state: PageState) => void)[] = [];
    start(() => {
      checks++;
      return new Promise((resolve) => answers.push(resolve));
    });
    latestSocket().fail();
    await vi.advanceTimersByTimeAsync(1000);
    latestSocket().fail();
    await vi.advanceTimersByTimeAsync(2000);
    expect(checks).toBe(1);

    latestSocket().open();
    latestSocket().receive(json(full));
    answers[0]("gone");
    await vi.advanceTimersByTimeAsync(0);
    expect(latest()).toEqual(full);
  });

  it("retries when the socket cannot even be made", async () => {
    let refuse = true;
    feed = new StageFeed({
      socketUrl,
      show: (message) => shown.push(message),
      openSocket: (url) => {
        if (refuse) throw new DOMException("refused", "SecurityError");
        return new FakeSocket(url);
      },
      checkPage: async () => "there",
    });
    feed.start();
    expect(latest()).toEqual({ ...blankMessage, dimmed: true, banner: lostBanner });
    refuse = false;
    await vi.advanceTimersByTimeAsync(1000);
    expect(FakeSocket.made).toHaveLength(1);
  });
});
