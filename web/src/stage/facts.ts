// The stage view's rules, as the program's own stage view has them (show/StageFacts.cpp): the
// time left in the song, how urgent it is, the song's place in the show and the banner of a
// silent host. Plain functions; the cases both sides must answer alike are in
// tests/show/stage-facts-cases.json.

/** The host's transport, in whole seconds. */
export interface Transport {
  maxPosition: number;
  position: number;
}

/** Seconds left at which the time turns amber (warning) and red (danger). */
export interface Thresholds {
  warningSeconds: number;
  dangerSeconds: number;
}

export type Urgency = "normal" | "warning" | "danger";

export const defaultThresholds: Thresholds = { warningSeconds: 30, dangerSeconds: 10 };
export const maxThresholdSeconds = 600;

/** From how long the host has been silent on, the view is dimmed. */
export const dimmedAfterSeconds = 2;

const longestLeft = 999 * 60 + 59;

function whole(value: number): number {
  return Number.isFinite(value) ? Math.trunc(value) : 0;
}

function hasLength(transport: Transport | null): transport is Transport {
  return transport !== null && whole(transport.maxPosition) > 0;
}

function secondsLeft(transport: Transport): number {
  return whole(transport.maxPosition) - Math.max(0, whole(transport.position));
}

/** maxpos - pos as "M:SS" ("0:00" past the end), "-" without a transport or a length. */
export function timeLeftText(transport: Transport | null): string {
  if (!hasLength(transport)) return "-";
  const left = Math.min(longestLeft, Math.max(0, secondsLeft(transport)));
  return `${Math.floor(left / 60)}:${String(left % 60).padStart(2, "0")}`;
}

/** The thresholds as they are used: each 0 to 600 s, amber never after red. */
export function sane(thresholds: Thresholds): Thresholds {
  const clamp = (v: number, low: number) => Math.min(maxThresholdSeconds, Math.max(low, whole(v)));
  const dangerSeconds = clamp(thresholds.dangerSeconds, 0);
  return { dangerSeconds, warningSeconds: clamp(thresholds.warningSeconds, dangerSeconds) };
}

export function urgencyOf(transport: Transport | null, thresholds: Thresholds): Urgency {
  if (!hasLength(transport)) return "normal";
  const left = secondsLeft(transport);
  if (left <= thresholds.dangerSeconds) return "danger";
  if (left <= thresholds.warningSeconds) return "warning";
  return "normal";
}

/** "Song n of N" for a cue of the song list, empty otherwise. */
export function placeText(currentCue: number, songCount: number): string {
  if (currentCue < 0 || currentCue >= songCount) return "";
  return `Song ${currentCue + 1} of ${songCount}`;
}

export function isDimmed(silentSeconds: number): boolean {
  return silentSeconds >= dimmedAfterSeconds;
}

/** "No reply from host for N s" while dimmed, empty otherwise. */
export function bannerText(silentSeconds: number): string {
  return isDimmed(silentSeconds) ? `No reply from host for ${silentSeconds} s` : "";
}
