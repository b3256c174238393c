#pragma once
// Text is kept as UTF-8 in the core. Where the program counts "characters" it
// counts UTF-16 code units, the way the stored formats were first defined, so
// these helpers are the only place that measures or walks text that way.
// Lone surrogates are carried as their three-byte (WTF-8) form so that a text
// read from a file survives a read-write cycle unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace genogram::support {

// Number of UTF-16 code units of the text.
std::size_t utf16Length(std::string_view utf8);

std::u16string toUtf16(std::string_view utf8);
std::string fromUtf16(std::u16string_view utf16);

// Decodes one code point at `pos` and advances `pos`; invalid bytes give
// U+FFFD and advance by one byte. Surrogates encoded as WTF-8 come back as is.
char32_t decodeCodePoint(std::string_view utf8, std::size_t& pos);
void appendCodePoint(std::string& out, char32_t cp);

// Decodes one code point of outside text (a file, a row, an argument) at
// `pos` and advances `pos`. Only well-formed UTF-8 is read: surrogates
// encoded as bytes (separately encoded pairs included), overlong forms and
// code points past U+10FFFF give U+FFFD for each maximal ill-formed part, as
// text decoders of the web platform do. A lone surrogate reaches the core
// only through a JSON escape.
char32_t decodeWellFormed(std::string_view bytes, std::size_t& pos);

// Replaces every ill-formed UTF-8 sequence, surrogates encoded as bytes
// included, with U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

// The first `units` UTF-16 code units of the text, never splitting a code
// point: a pair that would be cut in half is dropped whole.
std::string utf16Prefix(std::string_view utf8, std::size_t units);

}  // namespace genogram::support
