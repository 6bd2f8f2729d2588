/*
 * Converts text byte by byte through two constant tables, one for each half of the byte range, so
 * a lookup needs no allocation and cannot fail.
 */
#include "display/code_page.hpp"

#include <array>

namespace hs {

namespace {

// Bytes 0x80 .. 0xFF of code page 437.
constexpr std::array<std::string_view, 128> UPPER_HALF = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0",
};

// Entry i holds character i itself, which gives ASCII bytes storage that a view can point to.
constexpr std::array<char, 128> lower_half() {
    std::array<char, 128> a{};
    for (int i = 0; i < 128; ++i) a[i] = (i < 0x20 || i == 0x7F) ? ' ' : static_cast<char>(i);
    return a;
}
constexpr std::array<char, 128> LOWER_HALF = lower_half();

}  // namespace

// The returned view points into a table that lives as long as the program, so callers may keep it.
// Byte 0xF8 reads upper entry 0xF8 - 0x80 = 120, the degree sign.
std::string_view cp437_character(unsigned char byte) {
    if (byte >= 0x80) return UPPER_HALF[byte - 0x80];
    return std::string_view(&LOWER_HALF[byte], 1);
}

std::string cp437_to_utf8(std::string_view text) {
    std::string out;
    // One byte per character is only a lower bound, since upper-half characters take two or more
    // bytes.
    out.reserve(text.size());
    for (char c : text) out += cp437_character(static_cast<unsigned char>(c));
    return out;
}

}  // namespace hs
