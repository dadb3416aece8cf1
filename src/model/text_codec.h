// UTF-8 texts in memory, Windows-1251 on disk: conversion and character-limited cuts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// UTF-8 to Windows-1251; a character with no 1251 form becomes "?".
std::string Utf8ToCp1251(std::string_view utf8);

// Windows-1251 to UTF-8 (every byte has a form).
std::string Cp1251ToUtf8(std::string_view cp1251);

// Number of characters (code points) in a UTF-8 text.
std::size_t Utf8Length(std::string_view utf8);

// The first max_chars characters of a UTF-8 text, never cutting inside a sequence.
std::string CutUtf8(std::string_view utf8, std::size_t max_chars);

// Lower case of ASCII and Cyrillic letters in a UTF-8 text.
std::string LowerUtf8(std::string_view utf8);

// Appends one code point (below 0x110000) as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// Lower case of ASCII letters only.
std::string LowerAscii(std::string_view text);

// A text made safe as one file or folder name: no path separators, no "..", no control characters.
// An empty or all-dots result becomes "_".
std::string SafeFileName(std::string_view name);

}  // namespace velmora
