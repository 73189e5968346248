#pragma once
// The bootstrap log's records: local time stamps, CR LF line ends, strict UTF-8.
#include <string>
#include <string_view>

namespace velmoro::bootstrap {

inline constexpr std::wstring_view kLogStartText = L"=== Velmoro bootstrap started ===";

struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

// YYYY-MM-DDTHH:MM:SS.mmm
std::wstring FormatTimestamp(const LocalTime &time);

// Strict conversion: a lone surrogate or a value beyond Unicode gives an
// empty result, never a replacement character.
std::string WideToUtf8(std::wstring_view text);

// "[" + time stamp + "] " + text + CR LF, as UTF-8; empty when the text
// cannot be converted, so the record is dropped whole.
std::string EncodeLogRecord(std::wstring_view timestamp, std::wstring_view text);

} // namespace velmoro::bootstrap
