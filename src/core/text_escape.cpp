#include "core/text_escape.h"

#include <cstdint>

namespace vistrel {

namespace {

void Put_Hex(std::string& out, uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
}

// Length of the valid UTF-8 sequence at text[i] (2 to 4), or 0: overlong
// forms, surrogates and code points above U+10FFFF are not valid.
size_t Utf8_Sequence(std::string_view text, size_t i, uint32_t& code) {
    const auto b0 = static_cast<uint8_t>(text[i]);
    size_t length = 0;
    uint32_t minimum = 0;
    // C0 and C1 could begin only overlong two-byte forms and 80 to BF are continuation bytes, so
    // none of them starts a sequence.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        code = b0 & 0x1F;
        minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        code = b0 & 0x0F;
        minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        code = b0 & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // The caller keeps i below the size, so the subtraction cannot wrap; a sequence cut off by the
    // end of the text counts as invalid.
    if (text.size() - i < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto b = static_cast<uint8_t>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b & 0x3F);
    }
    // E0 80 AF, for example, decodes to 2F, which is below the three-byte minimum of 800, and is
    // refused.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Characters that change what the rest of a line looks like without being
// seen: the bidirectional marks, embeddings, overrides and isolates (U+202E
// shows what follows it backwards) and the line and paragraph separators.
bool Hidden_Control(uint32_t code) {
    return code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string Escape_Text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F) {
                Put_Hex(out, b);
            } else if (b == '\\') {
                out += "\\\\";
            } else {
                out += static_cast<char>(b);
            }
            ++i;
            continue;
        }
        uint32_t code = 0;
        const size_t length = Utf8_Sequence(text, i, code);
        if (length == 0 || (code >= 0x80 && code <= 0x9F) || Hidden_Control(code)) {
            // Not a character, a C1 control (CSI, OSC) or a hidden one: each
            // byte shown.
            const size_t bytes = length == 0 ? 1 : length;
            for (size_t k = 0; k < bytes; ++k) Put_Hex(out, static_cast<uint8_t>(text[i + k]));
            i += bytes;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace vistrel
