/*
 * Converts between the program's byte texts, read as Latin-1, and UTF-8. Latin1ToUtf8 widens each
 * byte above 0x7F into two bytes. Utf8ToLatin1 decodes well-formed sequences back and keeps
 * malformed bytes as they are.
 */
#include "platform/desktop/latin1.h"

namespace platform::desktop {

std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            // For example, 0xE9 becomes 0xC3 (0xC0 | 3) followed by 0xA9 (0x80 | 0x29).
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

std::string Utf8ToLatin1(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byteAt(i);
        int extra = 0;
        char32_t code = lead;
        // Leads 0xC0, 0xC1 and those above 0xF4 set no extra bytes, as do stray continuation
        // bytes, so all of them take the invalid path below.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            code = lead & 0x07;
        }
        bool valid = extra > 0;
        for (int k = 1; valid && k <= extra; ++k) {
            if (i + static_cast<std::size_t>(k) >= text.size() || (byteAt(i + k) & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (byteAt(i + k) & 0x3F);
        }
        // A truncated or broken sequence keeps only its lead byte and resumes at the next byte, so
        // the continuation bytes that follow are kept one by one too.
        if (lead < 0x80 || !valid) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // C3 A9 decodes to 0xE9 and stays; E2 82 AC decodes to 0x20AC and becomes '?'.
        out.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

}  // namespace platform::desktop
