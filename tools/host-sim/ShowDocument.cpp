/*
 * Reads and writes the show document, a JSON array of songs. fromFile and fromJson parse the text,
 * and songFromVar builds each song with one Reader per object. All readers of one parse write into
 * the same error string and only the first failure is kept. So the loops stop as soon as anything
 * has failed, and the caller gets one reason prefixed with where it arose. toJson writes the songs
 * back in the same key layout, setting loopActive from its arguments.
 */
#include "tools/host-sim/ShowDocument.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bools and strings are not numbers here, so "bpm": "120" is rejected.
bool isNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

/** Whole numbers are written as such, so the page gets 48000, not 48000.0, and a document
    read from a file goes back out as it came. */
juce::var numberVar (double value)
{
    // Below 9e15 a double still holds every whole number exactly, so the int64 cast loses nothing;
    // 1.5 stays a double.
    if (std::abs (value) < 9.0e15 && value == std::floor (value))
        return (juce::int64) value;

    return value;
}

// Properties are set in list order, which the JSON output keeps.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* result = new juce::DynamicObject();

    for (auto& [name, value] : properties)
        result->setProperty (name, value);

    return juce::var (result);
}

/** Reads an optional key of an object: absent gives the fallback; present must pass the check. */
class Reader
{
public:
    // error is a reference so that several readers, one for a song and one for each of its
    // markers, report into one string.
    Reader (juce::var objectToRead, juce::String where, juce::String& errorToSet)
        : source (std::move (objectToRead)), context (std::move (where)), error (errorToSet)
    {}

    bool has (const char* key) const { return source.hasProperty (key); }

    double number (const char* key, double fallback, double minimum)
    {
        if (! has (key))
            return fallback;

        auto value = source[key];

        // A bad value is recorded and the fallback returned, so reading goes on; with minimum 1,
        // "bpm": 0 fails.
        if (! isNumber (value) || ! std::isfinite ((double) value) || (double) value < minimum)
        {
            fail (juce::String (key) + " must be a number of at least " + juce::String (minimum));
            return fallback;
        }

        return (double) value;
    }

    int integer (const char* key, int fallback, int minimum)
    {
        auto value = number (key, fallback, minimum);

        // number has already applied the minimum; this adds the whole-number and int-range checks,
        // so 2.5 fails here.
        if (value != std::floor (value) || value > std::numeric_limits<int>::max())
        {
            fail (juce::String (key) + " must be a whole number");
            return fallback;
        }

        return (int) value;
    }

    bool boolean (const char* key)
    {
        if (! has (key))
            return false;

        if (! source[key].isBool())
            fail (juce::String (key) + " must be true or false");

        // The value is returned even after a failure; the shared error then makes the whole parse
        // fail.
        return (bool) source[key];
    }

    juce::String text (const char* key)
    {
        if (has (key) && ! source[key].isString())
            fail (juce::String (key) + " must be a string");

        return source[key].toString();
    }

    /** The array under the key (absent counts as empty); each element must be an object. */
    const juce::Array<juce::var>* objects (const char* key)
    {
        // A static empty array lets absent or bad keys return a pointer that stays valid.
        static const juce::Array<juce::var> none;

        if (! has (key))
            return &none;

        auto* array = source[key].getArray();

        if (array == nullptr)
        {
            fail (juce::String (key) + " must be an array");
            return &none;
        }

        for (auto& element : *array)
        {
            if (! element.isObject())
            {
                fail (juce::String (key) + " must hold objects only");
                return &none;
            }
        }

        return array;
    }

    /** When present, a song cue reference must name the song it sits in. */
    void songCue (int cue)
    {
        // With int's minimum as the floor any integer passes number's check, so only a mismatch
        // fails: "songCue": 2 inside song 3 is reported.
        if (has ("songCue") && integer ("songCue", cue, std::numeric_limits<int>::min()) != cue)
            fail ("songCue must be " + juce::String (cue));
    }

    void fail (const juce::String& reason)
    {
        if (error.isEmpty())
            error = context + ": " + reason;
    }

    // The error string is shared, so this turns false once any reader of the same parse has
    // failed.
    bool ok() const { return error.isEmpty(); }

private:
    juce::var source; // shares the object, so the arrays handed out live as long as the reader
    juce::String context;
    juce::String& error;
};
} // namespace

//==============================================================================
const ShowDocument::Marker* ShowDocument::Song::findMarker (int index) const
{
    for (auto& marker : markers)
        if (marker.index == index)
            return &marker;

    return nullptr;
}

juce::int64 ShowDocument::Song::loopEndMs (const Marker& marker) const
{
    // Takes the nearest later position, not the next marker in the vector, since markers need not
    // be sorted. With markers at 10 s, 40 s and 25 s and lengthMs 60000, a loop on the 10 s marker
    // ends at 25000. A marker at the same position does not count.
    auto end = lengthMs;

    for (auto& other : markers)
        if (other.position > marker.position)
            end = std::min (end, milliseconds (other.position));

    return end;
}

const ShowDocument::Song* ShowDocument::findSong (int cue) const
{
    // cue is the song's place in songs; anything outside that range gives nullptr.
    return cue >= 0 && cue < size() ? &songs[(size_t) cue] : nullptr;
}

juce::String ShowDocument::toJson (int loopSongCue, int loopMarkerNum) const
{
    juce::Array<juce::var> document;

    for (int cue = 0; cue < size(); ++cue)
    {
        auto& song = songs[(size_t) cue];
        juce::Array<juce::var> markers, tempos, signatures;

        // songCue is written as the song's place, and loopActive comes from the arguments, not the
        // stored flag. id and lengthMs are not written.
        for (auto& marker : song.markers)
            markers.add (object (
                { { "index", marker.index }, { "position", numberVar (marker.position) }, { "name", marker.name },
                    { "songCue", cue }, { "loopActive", cue == loopSongCue && marker.index == loopMarkerNum } }));

        for (auto& tempo : song.tempos)
            tempos.add (object (
                { { "bpm", numberVar (tempo.bpm) }, { "position", numberVar (tempo.position) }, { "songCue", cue } }));

        for (auto& signature : song.timeSignatures)
            signatures.add (object ({ { "numerator", signature.numerator }, { "denominator", signature.denominator },
                { "position", numberVar (signature.position) }, { "songCue", cue } }));

        document.add (
            object ({ { "cue", cue }, { "songname", song.name }, { "tracks", song.tracks }, { "markers", markers },
                { "tempos", tempos }, { "timesignature", signatures }, { "file_missing", song.fileMissing } }));
    }

    // ASCII only: the text ends up inside a script statement in the remote's page.
    return juce::JSON::toString (document,
        juce::JSON::FormatOptions {}
            .withSpacing (juce::JSON::Spacing::none)
            .withEncoding (juce::JSON::Encoding::ascii));
}

std::optional<ShowDocument::Song> ShowDocument::songFromVar (const juce::var& source, int cue, juce::String& error)
{
    Reader reader (source, "song " + juce::String (cue), error);
    Song song;

    // The cue key is optional but, when present, must equal the song's index in the array.
    if (reader.has ("cue") && reader.integer ("cue", cue, std::numeric_limits<int>::min()) != cue)
        reader.fail ("cue must be " + juce::String (cue) + ", its place in the show");

    // id defaults to the place plus one, so the third song gets 3.
    song.id = reader.integer ("id", cue + 1, 0);
    song.name = reader.text ("songname");
    song.tracks = reader.integer ("tracks", 0, 0);
    song.fileMissing = reader.boolean ("file_missing");

    // last tracks the latest position among markers, tempos and time signatures, for the default
    // length and the length check.
    double last = 0.0;
    auto* markers = reader.objects ("markers");

    // Each loop stops once the shared error is set; the partial song is then dropped by the ok
    // check below.
    for (int i = 0; i < markers->size() && reader.ok(); ++i)
    {
        Reader markerReader (markers->getReference (i), "song " + juce::String (cue) + " marker " + juce::String (i),
            error);
        Marker marker;
        marker.index = markerReader.integer ("index", i, 0);
        marker.position = markerReader.number ("position", 0.0, 0.0);
        marker.name = markerReader.text ("name");
        marker.loopActive = markerReader.boolean ("loopActive");
        markerReader.songCue (cue);

        // Checked against the markers already pushed, so the second of two markers with index 3 is
        // the one reported.
        if (song.findMarker (marker.index) != nullptr)
            markerReader.fail ("marker number " + juce::String (marker.index) + " is used twice");

        last = std::max (last, marker.position);
        song.markers.push_back (marker);
    }

    auto* tempos = reader.objects ("tempos");

    for (int i = 0; i < tempos->size() && reader.ok(); ++i)
    {
        Reader tempoReader (tempos->getReference (i), "song " + juce::String (cue) + " tempo " + juce::String (i),
            error);
        Tempo tempo;
        tempo.bpm = tempoReader.number ("bpm", 120.0, 1.0);
        tempo.position = tempoReader.number ("position", 0.0, 0.0);
        tempoReader.songCue (cue);
        last = std::max (last, tempo.position);
        song.tempos.push_back (tempo);
    }

    auto* signatures = reader.objects ("timesignature");

    for (int i = 0; i < signatures->size() && reader.ok(); ++i)
    {
        Reader signatureReader (signatures->getReference (i),
            "song " + juce::String (cue) + " time signature " + juce::String (i), error);
        TimeSignature signature;
        signature.numerator = signatureReader.integer ("numerator", 4, 1);
        signature.denominator = signatureReader.integer ("denominator", 4, 1);
        signature.position = signatureReader.number ("position", 0.0, 0.0);
        signatureReader.songCue (cue);
        last = std::max (last, signature.position);
        song.timeSignatures.push_back (signature);
    }

    // An explicit length is in seconds, at least 0.001. Without one the song runs defaultTailMs
    // past last, so a last change at 185.5 s gives 215500 ms.
    song.lengthMs = reader.has ("length") ? milliseconds (reader.number ("length", 0.0, 0.001))
                                          : milliseconds (last) + defaultTailMs;

    // Also catches a length equal to the last position, and the 0 fallback left by a failed length
    // read.
    if (song.lengthMs <= milliseconds (last))
        reader.fail ("length must lie after every marker, tempo and time signature");

    if (! reader.ok())
        return std::nullopt;

    return song;
}

std::optional<ShowDocument> ShowDocument::fromJson (const juce::String& text, juce::String& error)
{
    // Cleared first because fail only writes into an empty string; leftover text would hide this
    // parse's reason and make ok false from the start.
    error.clear();
    juce::var parsed;
    auto result = juce::JSON::parse (text, parsed);

    if (result.failed())
    {
        error = "not JSON: " + result.getErrorMessage();
        return std::nullopt;
    }

    auto* array = parsed.getArray();

    if (array == nullptr)
    {
        error = "a show document is a JSON array of songs";
        return std::nullopt;
    }

    ShowDocument show;

    // Each song's cue is its index in the array, which songFromVar checks any cue key against.
    for (int cue = 0; cue < array->size(); ++cue)
    {
        if (! (*array)[cue].isObject())
        {
            error = "song " + juce::String (cue) + ": must be an object";
            return std::nullopt;
        }

        auto song = songFromVar ((*array)[cue], cue, error);

        if (! song)
            return std::nullopt;

        show.songs.push_back (std::move (*song));
    }

    return show;
}

std::optional<ShowDocument> ShowDocument::fromFile (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "cannot read " + file.getFullPathName();
        return std::nullopt;
    }

    auto show = fromJson (file.loadFileAsString(), error);

    if (! show)
    {
        // The file name is put in front of the reason fromJson gave.
        error = file.getFileName() + ": " + error;
        return std::nullopt;
    }

    // Only a parsed show is named, after the file without its extension.
    show->name = file.getFileNameWithoutExtension();
    return show;
}
