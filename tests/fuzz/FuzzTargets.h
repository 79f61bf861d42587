#pragma once

#include <cstddef>
#include <cstdint>

// The bodies of the fuzzing harnesses, one input each. The libFuzzer executables call them
// for every input they try; test_fuzz_regressions calls them for every kept regression input
// and every generated seed. Each returns normally or stops the process (a sanitizer's report,
// or FuzzCheck's for a broken invariant). Message thread, with the message manager running.

/** One datagram as it arrives on the remote's receiving port: the receiver's check and the
    framework's OSC decoding (OscPacket::readMessage), the client's acceptance check, then the
    record's parse and handler on a loaded show. */
void quentaroFuzzReceive (const uint8_t* data, size_t size);

/** The parsers alone, without a component: the datagram check against the framework's OSC
    decoder, and the record's bytes (the blob of an accepted message, and the input itself)
    through the format check, the value-tree reader, every property and row read as the
    handlers read them, the address stamp and a write-read round trip. Fast enough for tens
    of thousands of inputs a second under the sanitizers. */
void quentaroFuzzParse (const uint8_t* data, size_t size);

/** The bytes of the recent-hosts file (and of the older single-address file), loaded. */
void quentaroFuzzRecentHosts (const uint8_t* data, size_t size);

/** The bytes as one text value from a host, through each small parser of host text. */
void quentaroFuzzFormats (const uint8_t* data, size_t size);

/** The bytes as one request to the stage view's server: first its fields, cut from the bytes
    as an HTTP request, as text through the rules alone; then the bytes themselves on a
    connection of their own to the real server (libsoup's, started once per process on loopback
    port 39290), whose answer must not open the page or the WebSocket to a request line without
    the code. The server is started only where the network has nothing but loopback. */
void quentaroFuzzStageRequest (const uint8_t* data, size_t size);

/** Whether the server of quentaroFuzzStageRequest still answers a browser's GET of the page
    with the page: called every 64 inputs, and by the replay after its inputs. True where the
    server is not started. */
bool quentaroFuzzStageServerServesThePage();
