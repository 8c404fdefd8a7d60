// Windows-1252, the code page of the files and texts this system shares with the outside
// (volume log names, HTML pages, the wizard's log, uploaded reports). UTF-8 inside.
#pragma once
#include <string>
#include <string_view>

namespace ratimo {

// Every byte maps to one code point; the five bytes Windows leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, as Windows does.
std::string Cp1252ToUtf8(std::string_view cp1252);

// Characters outside the code page become '?'; malformed UTF-8 bytes too.
std::string Utf8ToCp1252(std::string_view utf8);

// UTF-16 little-endian code units to UTF-8 (unpaired surrogates become U+FFFD).
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace ratimo
