// Texts of the run windows and graph labels are bytes of code page 437 (the
// degree sign is byte 0xF8); terminals and the image text want UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace hs {

// The UTF-8 form of one code-page-437 byte (control bytes below 0x20 and
// byte 0x7F show as a blank).
std::string_view cp437_character(unsigned char byte);

// The UTF-8 form of a code-page-437 text.
std::string cp437_to_utf8(std::string_view text);

}  // namespace hs
