/*
 * Turns a local time and a wide text into the bytes of one log record. EncodeLogRecord puts the
 * whole line together as wide text and converts it in one pass through WideToUtf8, so a single bad
 * unit empties the record instead of leaving half a line. No state is kept between calls.
 */
#include "bootstrap/core/log_format.h"

#include <type_traits>

namespace velmoro::bootstrap {

namespace {

// Pads with zeros on the left, so 7 at width 3 becomes 007. A negative value is written as 0, and
// a value with more digits than the width is written in full.
void AppendPadded(std::wstring &out, int value, int width)
{
    std::wstring digits = std::to_wstring(value < 0 ? 0 : value);
    if (int(digits.size()) < width)
        out.append(std::size_t(width) - digits.size(), L'0');
    out += digits;
}

bool IsHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Expects a value already checked by WideToUtf8, since surrogates and values above 0x10FFFF are
// not tested here. The lead byte holds the top bits and each later byte six more: 0x20AC becomes
// E2 82 AC.
void AppendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

} // namespace

std::wstring FormatTimestamp(const LocalTime &time)
{
    std::wstring out;
    // Ten characters of date, the T and twelve of time make 23 when the year has four digits.
    out.reserve(23);
    AppendPadded(out, time.year, 4);
    out.push_back(L'-');
    AppendPadded(out, time.month, 2);
    out.push_back(L'-');
    AppendPadded(out, time.day, 2);
    out.push_back(L'T');
    AppendPadded(out, time.hour, 2);
    out.push_back(L':');
    AppendPadded(out, time.minute, 2);
    out.push_back(L':');
    AppendPadded(out, time.second, 2);
    out.push_back(L'.');
    AppendPadded(out, time.milliseconds, 3);
    return out;
}

std::string WideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Windows hands UTF-16 units; a wider wchar_t may still carry pairs.
        char32_t c = char32_t(static_cast<std::make_unsigned_t<wchar_t>>(text[i]));
        if (IsHighSurrogate(c)) {
            if (i + 1 >= text.size())
                return {};
            const char32_t low = char32_t(static_cast<std::make_unsigned_t<wchar_t>>(text[i + 1]));
            if (!IsLowSurrogate(low))
                return {};
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            // Skips the low half just used; the next pass would otherwise reject it as a lone
            // surrogate.
            ++i;
        } else if (IsLowSurrogate(c) || c > 0x10FFFF) {
            return {};
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string EncodeLogRecord(std::wstring_view timestamp, std::wstring_view text)
{
    std::wstring record = L"[";
    record.append(timestamp);
    record += L"] ";
    record.append(text);
    record += L"\r\n";
    return WideToUtf8(record);
}

} // namespace velmoro::bootstrap
