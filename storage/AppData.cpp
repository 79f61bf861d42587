/*
 * Builds the per-user data folder's path on first call and returns that same File thereafter.
 */
#include "storage/AppData.h"

const juce::File& AppData::dataFolder()
{
    static const juce::File folder {
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName()
        + "/Application Support/QUENTARO"
    };
    return folder;
}
