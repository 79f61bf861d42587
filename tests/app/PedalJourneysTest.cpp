// A MIDI foot controller driving the real program: its bytes go through a FIFO the program reads
// as a raw MIDI device (QUENTARO_MIDI_DEVICE), the Controls overlay learns the pedals with real
// clicks, and the simulator judges what reaches the host.

#include "panels/RemoteControlPanel.h"

#include "support/PedalFixture.h"

namespace
{
juce::String names (const std::vector<RCType>& commands)
{
    juce::StringArray list;

    for (auto command : commands)
        list.add (juce::String ((int) command));

    return list.joinIntoString (",");
}
} // namespace

TEST_F (PedalJourneys, PedalsLearnedInTheControlsOverlayDriveTheShowAndAreKept)
{
    Pedal pedal (fifo());
    ASSERT_TRUE (eventually ([&] { return pedal.plugIn(); }, 5s)) << "the program reads the FIFO";

    // Learn Play Next from CC 22 and Stop from Note 36, with real clicks. The overlay is up
    // once its scrim darkens the screen around the card.
    const juce::Rectangle<int> besideTheCard { 20, 20, 40, 40 };
    const auto bare = shot (besideTheCard);
    ASSERT_TRUE (clickAt (controlsButton.getCentre()));
    const auto playNextRow = controlsLayout.mapping[6];
    ASSERT_TRUE (
        eventually ([&] { return nothingOver (controlsLayout.card) && ! sameImage (shot (besideTheCard), bare); }, 3s));
    const auto unmapped = shot (playNextRow);

    // Learn: the row waits for a pedal ("Press a pedal..."), then shows the one pressed.
    const auto learn = [&] (int row, std::initializer_list<juce::uint8> bytes)
    {
        const auto place = controlsLayout.mapping[(size_t) row];
        const auto before = shot (place);
        ASSERT_TRUE (clickAt (controlsLayout.learn[(size_t) row].getCentre()));
        ASSERT_TRUE (eventually ([&] { return ! sameImage (shot (place), before); }, 3s)) << "waiting for a pedal";
        const auto waiting = settledShot (place);
        ASSERT_TRUE (pedal.send (bytes));
        EXPECT_TRUE (eventually (
            [&] { return ! sameImage (shot (place), waiting) && ! sameImage (shot (place), unmapped); }, 3s))
            << "row " << row << " shows its pedal";
    };

    learn (6, { 0xb0, 22, 127, 0xb0, 22, 0 }); // Play Next: CC 22
    const auto learned = settledShot (playNextRow);
    learn (2, { 0x99, 36, 100, 0x89, 36, 0 }); // Stop: Note 36 on channel 10
    saveScreenshot ("controls-overlay");
    ASSERT_TRUE (clickAt (controlsLayout.close.getCentre()));

    // Quit and start again: the mappings are kept.
    pedal.unplug();
    restartProgram();
    ASSERT_TRUE (eventually ([&] { return pedal.plugIn(); }, 5s));
    ASSERT_TRUE (clickAt (controlsButton.getCentre()));
    EXPECT_TRUE (eventually ([&] { return sameImage (shot (playNextRow), learned); }, 3s)) << "Play Next's pedal kept";
    ASSERT_TRUE (clickAt (controlsLayout.close.getCentre()));

    connectByTyping();
    ASSERT_TRUE (clickAt (showLayout.header.getCentre()));
    commandsWithin (1s);

    struct Case
    {
        const char* what;
        std::initializer_list<juce::uint8> bytes;
        std::vector<RCType> sent;
    };

    const Case cases[] = {
        { "CC 22 127 then 0: one press", { 0xb0, 22, 127, 0xb0, 22, 0 }, { RCType::PlayNext } },
        { "Note 36 velocity 1", { 0x99, 36, 1 }, { RCType::Stop } },
        { "Note 36 velocity 127", { 0x99, 36, 127 }, { RCType::Stop } },
        { "Note 36 velocity 0: a release", { 0x99, 36, 0 }, {} },
        { "CC 22 on channel 2: another pedal", { 0xb1, 22, 127, 0xb1, 22, 0 }, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (names (sentAfter (pedal, c.bytes)), names (c.sent)) << c.what;

    // Two presses 100 ms apart: one Play Next; the button lights for the one that went.
    const auto playNextButton = showLayout.controlPanel.getPosition()
        + RemoteControlPanel::buttonBounds (showLayout.controlPanel.getWidth(), showLayout.controlPanel.getHeight())[6]
              .getCentre();
    ASSERT_TRUE (pedal.send ({ 0xb0, 22, 127, 0xb0, 22, 0 }));
    const auto lit = eventually (
        [&]
        {
            return shot ({ playNextButton.x, playNextButton.y, 1, 1 }).getPixelAt (0, 0)
                == RemoteControlPanel::TouchButton::bodyColour (false, true);
        },
        200ms);
    std::this_thread::sleep_for (100ms);
    ASSERT_TRUE (pedal.send ({ 0xb0, 22, 127, 0xb0, 22, 0 }));
    EXPECT_EQ (names (commandsWithin (800ms)), names ({ RCType::PlayNext })) << "a bounce";
    EXPECT_TRUE (lit) << "the Play Next button lit";

    // Unplugged and plugged back: it goes on working.
    pedal.unplug();
    std::this_thread::sleep_for (300ms);
    ASSERT_TRUE (pedal.plugIn());
    EXPECT_EQ (names (sentAfter (pedal, { 0xb0, 22, 127, 0xb0, 22, 0 })), names ({ RCType::PlayNext }))
        << "after unplugging";
}
