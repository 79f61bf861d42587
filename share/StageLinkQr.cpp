#include "share/StageLinkQr.h"

#include <qrencode.h>

StageLinkQr StageLinkQr::encode (const juce::String& text)
{
    StageLinkQr qr;
    auto* code = QRcode_encodeString8bit (text.toRawUTF8(), 0, QR_ECLEVEL_M);

    if (code == nullptr)
        return qr;

    qr.size = code->width;
    qr.dark.resize ((size_t) (qr.size * qr.size));

    // Bit 0 of each byte is the module's colour; the others say what the module is part of.
    for (size_t i = 0; i < qr.dark.size(); ++i)
        qr.dark[i] = (code->data[i] & 1) != 0;

    QRcode_free (code);
    return qr;
}
