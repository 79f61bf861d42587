/*
 * Turns the stage view's settings into JSON text and back, reads and writes them in the data
 * folder, and picks where the window opens. toText writes every field. fromText checks each field
 * on its own, so a missing or wrong one keeps its default, and load refuses a large file before
 * reading it. placeOn works apart from the file: it chooses between kept bounds and a centred
 * default, given the monitors of the moment.
 */
#include "app/StageViewSettings.h"

#include "storage/DataFile.h"

juce::File StageViewSettings::getFile (const juce::File& dataFolder)
{
    return dataFolder.getChildFile ("StageView.json");
}

juce::String StageViewSettings::toText() const
{
    auto* object = new juce::DynamicObject();

    // No bounds means no property at all, and fromText then leaves bounds empty.
    if (bounds.has_value())
        object->setProperty ("bounds",
            juce::Array<juce::var> { bounds->getX(), bounds->getY(), bounds->getWidth(), bounds->getHeight() });

    object->setProperty ("fullScreen", fullScreen);
    object->setProperty ("shareOnNetwork", shareOnNetwork);
    object->setProperty ("warningSeconds", thresholds.warningSeconds);
    object->setProperty ("dangerSeconds", thresholds.dangerSeconds);
    return juce::JSON::toString (juce::var (object));
}

StageViewSettings StageViewSettings::fromText (const juce::String& text)
{
    StageViewSettings settings;
    const auto parsed = juce::JSON::parse (text);

    if (! parsed.isObject())
        return settings;

    // Accepts any JSON number, clamps it to plus or minus 100000 and truncates it to int; a
    // string, a bool or a missing value gives the default. 12.7 gives 12, and 1e9 gives 100000.
    const auto number = [] (const juce::var& v, int otherwise) {
        return v.isInt() || v.isInt64() || v.isDouble() ? (int) juce::jlimit (-100000.0, 100000.0, (double) v)
                                                        : otherwise;
    };

    if (const auto& b = parsed["bounds"]; b.isArray() && b.size() == 4)
    {
        const juce::Rectangle<int> r { number (b[0], 0), number (b[1], 0), number (b[2], 0), number (b[3], 0) };

        // Bounds narrower or shorter than minimumSide are dropped, so 100 x 400 gives no kept
        // bounds.
        if (r.getWidth() >= minimumSide && r.getHeight() >= minimumSide)
            settings.bounds = r;
    }

    // Only a JSON true turns these on; 1 or "true" leaves them off.
    settings.fullScreen = parsed["fullScreen"].isBool() && (bool) parsed["fullScreen"];
    settings.shareOnNetwork = parsed["shareOnNetwork"].isBool() && (bool) parsed["shareOnNetwork"];
    // A missing threshold keeps its default, and StageFacts::sane then decides on the pair as a
    // whole.
    settings.thresholds = StageFacts::sane ({ number (parsed["warningSeconds"], settings.thresholds.warningSeconds),
        number (parsed["dangerSeconds"], settings.thresholds.dangerSeconds) });
    return settings;
}

StageViewSettings StageViewSettings::load (const juce::File& dataFolder)
{
    const auto file = getFile (dataFolder);

    // A real file is some hundred bytes: a large one is not ours to read whole.
    if (! file.existsAsFile() || file.getSize() > 4096)
        return {};

    return fromText (file.loadFileAsString());
}

juce::Result StageViewSettings::save (const juce::File& dataFolder) const
{
    // The file is replaced whole through DataFile; its result is passed on to the caller.
    return DataFile::replace (getFile (dataFolder), toText().toStdString());
}

juce::Rectangle<int> StageViewSettings::placeOn (std::optional<juce::Rectangle<int>> kept,
    const juce::Array<juce::Rectangle<int>>& monitors, juce::Rectangle<int> fallback)
{
    if (kept.has_value())
    {
        for (auto& monitor : monitors)
        {
            const auto shown = monitor.getIntersection (*kept);

            // Sixty-four-bit products keep large rectangles from overflowing; the first monitor
            // showing at least half the kept area wins. Kept 1000 x 500 overlapping a monitor by
            // 600 x 500 gives 300000 * 2 >= 500000, so the kept bounds are fitted within that
            // monitor.
            if ((juce::int64) shown.getWidth() * shown.getHeight() * 2
                >= (juce::int64) kept->getWidth() * kept->getHeight())
                return kept->constrainedWithin (monitor);
        }
    }

    // The default size, shrunk to the fallback area where that is smaller, centred on it: a 1280 x
    // 720 area gives 960 x 540, and an 800 x 600 one gives 800 x 540.
    return juce::Rectangle<int> (juce::jmin (defaultWidth, fallback.getWidth()),
        juce::jmin (defaultHeight, fallback.getHeight()))
        .withCentre (fallback.getCentre());
}
