/*
 * Array form of block decoding; the decoder's overflow sum carries on.
 */
#include "event_decoder.h"

size_t EventDecoder::DecodeInto(const uint32_t* records, size_t count, DecodedEvent* out) {
    size_t n = 0;
    DecodeBlock(records, count, [&](const DecodedEvent& e) { out[n++] = e; });
    return n;
}
