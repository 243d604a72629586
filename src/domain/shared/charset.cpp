/*
 * Converts bytes of a named character set to UTF-8 by way of ICU and a fixed UTF-16 buffer. The
 * converter is opened first, then given the callback that replaces bad sequences, then run until
 * all output is drained. Surrogate pairs are joined by hand, because a pair can be split between
 * two buffer fills.
 */
#include "domain/shared/charset.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <memory>

#include "domain/shared/text.hpp"

namespace orvane::domain {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Writes U+FFFD for every illegal, unassigned or truncated sequence. ICU's own substitution
// would give U+001A for some single-byte sets.
void replacement_callback(const void*, UConverterToUnicodeArgs* args, const char*, int32_t, UConverterCallbackReason reason,
                          UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) return;  // reset, close and clone need nothing
    // ICU calls in with an error already in the status; clearing it marks the sequence as handled,
    // so conversion goes on after it.
    static const UChar kReplacement = 0xFFFD;
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

Converter open_converter(std::string_view charset) {
    // ucnv_open needs a terminated string, which a view does not promise.
    std::string name(charset);
    if (!name.empty()) {
        UErrorCode status = U_ZERO_ERROR;
        Converter c(ucnv_open(name.c_str(), &status));
        // U_SUCCESS also accepts ICU's warnings, such as the one for an ambiguous alias.
        if (U_SUCCESS(status) && c) return c;
    }
    UErrorCode status = U_ZERO_ERROR;
    return Converter(ucnv_open("UTF-8", &status));
}

}  // namespace

std::string decode_to_utf8(std::string_view bytes, std::string_view charset) {
    std::string out;
    if (bytes.empty()) return out;
    Converter conv = open_converter(charset);
    if (!conv) return out;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv.get(), replacement_callback, nullptr, nullptr, nullptr, &status);

    // Decode in slices so a large part never needs a second buffer of its whole size in UTF-16.
    constexpr std::size_t kSlice = 64 * 1024;
    UChar buffer[kSlice];
    const char* source = bytes.data();
    const char* const limit = bytes.data() + bytes.size();
    out.reserve(bytes.size());
    // Holds a high surrogate until its partner arrives, even across slices. D83D followed by DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    UChar pending_high = 0;
    bool flushed = false;
    while (!flushed) {
        UChar* target = buffer;
        // ICU calls do nothing when entered with a failure status, so the overflow of the previous
        // slice has to be cleared.
        status = U_ZERO_ERROR;
        // `source` is moved forward by the call, so the next pass resumes there. Flush is true
        // from the start because the whole input is already at hand, and it makes a truncated last
        // sequence count as an error.
        ucnv_toUnicode(conv.get(), &target, buffer + kSlice, &source, limit, nullptr, /*flush=*/true, &status);
        if (status != U_BUFFER_OVERFLOW_ERROR) flushed = true;
        for (UChar* p = buffer; p < target; ++p) {
            UChar u = *p;
            if (pending_high) {
                if (u >= 0xDC00 && u <= 0xDFFF) {
                    append_utf8(out, 0x10000 + ((char32_t(pending_high) - 0xD800) << 10) + (u - 0xDC00));
                    pending_high = 0;
                    continue;
                }
                // The lone high surrogate is replaced, then the current unit is still handled
                // below, as it may be an ordinary character or start a new pair.
                append_utf8(out, 0xFFFD);
                pending_high = 0;
            }
            if (u >= 0xD800 && u <= 0xDBFF) {
                pending_high = u;
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                append_utf8(out, 0xFFFD);
            } else {
                append_utf8(out, u);
            }
        }
        if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) break;
    }
    if (pending_high) append_utf8(out, 0xFFFD);
    return out;
}

}  // namespace orvane::domain
