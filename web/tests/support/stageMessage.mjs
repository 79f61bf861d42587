// @ts-check
// A state as the program pushes it on the stage page's WebSocket, for the tests of the feed.
export const sampleStageMessage = Object.freeze({
  song: "2 - Song 2",
  timeLeft: "1:30",
  next: "Next: 3 - Song 3",
  place: "Song 3 of 5",
  motion: "Playing",
  urgency: "warning",
  dimmed: false,
  banner: "",
});
