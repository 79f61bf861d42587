// The stage page on a phone of the stage: the program serves it under /s/CODE/ and pushes the
// view's state on the WebSocket /s/CODE/ws, each message the whole state as JSON with the texts
// already worked out (the same texts as the program's own stage view). The page only listens:
// nothing is ever sent on the socket. Everything here runs on the page's one script thread.
import type { Urgency } from "./facts";

/** What the stage view shows, as the program worked it out. */
export interface StageMessage {
  song: string;
  timeLeft: string;
  next: string;
  place: string;
  motion: string;
  urgency: Urgency;
  dimmed: boolean;
  banner: string;
}

/** The longest message read; a state of eight short texts is far below it. */
export const maxMessageLength = 64 * 1024;
/** The most characters of one text shown (a name from the network may be anything). */
export const maxTextLength = 300;

export const lostBanner = "Lost the connection to the show laptop";
export const goneBanner = "This link no longer works: scan the new code";

/** Waits before the next attempt after the first, second, ... failure in a row; the last repeats. */
export const retryDelaysMs = [1000, 2000, 4000, 5000];
/** Waits between attempts once the page itself answers 404 (the operator made a new link). */
export const goneRetryMs = 30_000;
/**
 * The program says the latest state again every 5 s while nothing changes; an open socket that
 * says nothing for this long has lost the laptop (out of the Wi-Fi, asleep, a new address) even
 * though the browser still thinks it open.
 */
export const silentSocketMs = 12_000;

const textFields = ["song", "timeLeft", "next", "place", "motion", "banner"] as const;
const urgencies: readonly string[] = ["normal", "warning", "danger"] satisfies Urgency[];
const codeAlphabet = "23456789abcdefghjkmnpqrstuvwxyz";
const sharePath = new RegExp(`^/s/[${codeAlphabet}]{12}/(?:stage\\.html)?$`);

export const blankMessage: Readonly<StageMessage> = {
  song: "",
  timeLeft: "",
  next: "",
  place: "",
  motion: "",
  urgency: "normal",
  dimmed: false,
  banner: "",
};

function capped(text: string): string {
  if (text.length <= maxTextLength) return text;
  // By code points, so that a name is never cut inside a character.
  return Array.from(text.slice(0, maxTextLength * 2))
    .slice(0, maxTextLength)
    .join("");
}

/** Reads one message; null for anything but an object of the expected fields and types. */
export function parseStageMessage(text: string): StageMessage | null {
  if (typeof text !== "string" || text.length > maxMessageLength) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (value === null || typeof value !== "object" || Array.isArray(value)) return null;
  // Own fields only: nothing is read through the prototype.
  const field = (name: string): unknown =>
    Object.prototype.hasOwnProperty.call(value, name) ? (value as Record<string, unknown>)[name] : undefined;

  const message: StageMessage = { ...blankMessage };
  for (const name of textFields) {
    const given = field(name);
    if (given === undefined) continue;
    if (typeof given !== "string") return null;
    message[name] = capped(given);
  }
  const urgency = field("urgency");
  if (urgency !== undefined) {
    if (typeof urgency !== "string" || !urgencies.includes(urgency)) return null;
    message.urgency = urgency as Urgency;
  }
  const dimmed = field("dimmed");
  if (dimmed !== undefined) {
    if (typeof dimmed !== "boolean") return null;
    message.dimmed = dimmed;
  }
  return message;
}

/**
 * The WebSocket's address for a page loaded from the program's stage server (http(s) at
 * /s/CODE/ or /s/CODE/stage.html), null for the page in the program's own web view.
 */
export function stageSocketUrl(pageHref: string): string | null {
  let page: URL;
  try {
    page = new URL(pageHref);
  } catch {
    return null;
  }
  if ((page.protocol !== "http:" && page.protocol !== "https:") || !sharePath.test(page.pathname)) return null;
  const socket = new URL("ws", page);
  socket.protocol = page.protocol === "https:" ? "wss:" : "ws:";
  return socket.href;
}

/** The part of a WebSocket the feed uses: it never sends. */
export type FeedSocket = Pick<WebSocket, "onopen" | "onmessage" | "onclose" | "onerror" | "close">;

/** What a look at the page's own address says: it is there, it is gone (404), or no answer. */
export type PageState = "there" | "gone" | "unknown";

export interface StageFeedOptions {
  socketUrl: string;
  /** Shows a state: the program's, or the last one dimmed under the feed's own banner. */
  show: (message: StageMessage) => void;
  openSocket?: (url: string) => FeedSocket;
  /** Asks whether the page is still served (default: HEAD of pageUrl, or of the page's own address). */
  checkPage?: () => Promise<PageState>;
  pageUrl?: string;
}

/** HEAD of the page's own address: 404 once the operator has made a new link. */
export async function headPageState(pageUrl: string): Promise<PageState> {
  try {
    const response = await fetch(pageUrl, { method: "HEAD", cache: "no-store", credentials: "omit" });
    if (response.status === 404) return "gone";
    return response.ok ? "there" : "unknown";
  } catch {
    return "unknown";
  }
}

/**
 * Keeps the page on the program's WebSocket: shows each state as it comes; when the socket
 * closes or fails, dims the last state under "Lost the connection" and tries again after 1 s,
 * backing off to 5 s (also when an open socket has said nothing for silentSocketMs); while the
 * page's address answers 404, says the link no longer works and
 * tries only every 30 s. An attempt that opens resets the back-off; its first state undims.
 */
export class StageFeed {
  private socket: FeedSocket | null = null;
  private connected = false;
  private failures = 0;
  private gone = false;
  private checking = false;
  private stopped = false;
  private retry: ReturnType<typeof setTimeout> | undefined;
  private watchdog: ReturnType<typeof setTimeout> | undefined;
  private last: StageMessage = { ...blankMessage };
  private readonly openSocket: (url: string) => FeedSocket;
  private readonly checkPage: () => Promise<PageState>;

  constructor(private readonly options: StageFeedOptions) {
    this.openSocket = options.openSocket ?? ((url) => new WebSocket(url));
    this.checkPage = options.checkPage ?? (() => headPageState(options.pageUrl ?? location.href));
  }

  start(): void {
    this.stopped = false;
    this.connect();
  }

  stop(): void {
    this.stopped = true;
    clearTimeout(this.retry);
    this.drop();
  }

  private connect(): void {
    if (this.stopped) return;
    let socket: FeedSocket;
    try {
      socket = this.openSocket(this.options.socketUrl);
    } catch {
      // A refused address (a page's own policy, say) fails like a socket that closed at once.
      this.failed();
      return;
    }
    this.socket = socket;
    this.connected = false;
    socket.onopen = () => {
      if (this.socket !== socket) return;
      this.connected = true;
      this.failures = 0;
      this.gone = false;
      this.heard(socket);
    };
    socket.onmessage = (event) => {
      if (this.socket !== socket) return;
      this.heard(socket);
      if (typeof event.data !== "string") return;
      const message = parseStageMessage(event.data);
      if (!message) return;
      this.last = message;
      this.options.show(message);
    };
    socket.onclose = socket.onerror = () => {
      if (this.socket !== socket) return;
      this.drop();
      this.failed();
    };
  }

  /** The socket spoke: it counts as silent only after silentSocketMs more. */
  private heard(socket: FeedSocket): void {
    clearTimeout(this.watchdog);
    this.watchdog = setTimeout(() => {
      if (this.socket !== socket) return;
      this.drop();
      this.failed();
    }, silentSocketMs);
  }

  /** Forgets the socket (closing it, should it still be open) without hearing from it again. */
  private drop(): void {
    clearTimeout(this.watchdog);
    const socket = this.socket;
    this.socket = null;
    this.connected = false;
    if (!socket) return;
    socket.onopen = socket.onmessage = socket.onclose = socket.onerror = null;
    try {
      socket.close();
    } catch {
      // Already closed.
    }
  }

  private failed(): void {
    if (this.stopped) return;
    this.showTrouble();
    this.scheduleRetry();
    void this.lookAtPage();
  }

  private showTrouble(): void {
    this.options.show({ ...this.last, dimmed: true, banner: this.gone ? goneBanner : lostBanner });
  }

  private scheduleRetry(): void {
    clearTimeout(this.retry);
    const delay = this.gone ? goneRetryMs : retryDelaysMs[Math.min(this.failures, retryDelaysMs.length - 1)];
    if (!this.gone) this.failures++;
    this.retry = setTimeout(() => this.connect(), delay);
  }

  /** Whether the page is gone decides the banner and the pace of the attempts; one look at a time. */
  private async lookAtPage(): Promise<void> {
    if (this.checking) return;
    this.checking = true;
    let state: PageState;
    try {
      state = await this.checkPage();
    } catch {
      state = "unknown";
    } finally {
      this.checking = false;
    }
    // An attempt that has since opened knows better.
    if (this.stopped || this.connected || state === "unknown") return;
    const gone = state === "gone";
    if (gone === this.gone) return;
    this.gone = gone;
    this.failures = 0;
    this.showTrouble();
    if (!this.socket) this.scheduleRetry();
  }
}
