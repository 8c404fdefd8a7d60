// The text of a rich-text (RTF) block from the update description, for a plain text control:
// paragraphs as line ends, escaped Windows-1252 characters as UTF-8, control words and the
// font, colour, style and information tables left out.
#pragma once
#include <string>
#include <string_view>

namespace ratimo::check {

std::string RichTextPlain(std::string_view rtf);

}  // namespace ratimo::check
