// Text in the reader's messages, as every front end shows it: bytes decoded into UTF-16 code
// units (bad UTF-8 as U+FFFD, one per maximal ill-formed subsequence), quoted tokens cut after 40
// units, control characters as '?', and back to UTF-8 (a lone surrogate as '?').
#pragma once

#include <cstddef>
#include <string>

namespace scanfiles {

std::u16string decodeUtf8(const char* first, const char* last);
std::u16string decodeLatin1(const char* first, const char* last);
std::string encodeUtf8(const std::u16string& text);

// 'token' as messages show a token: quoted, cut after 40 units with "...", controls as '?'.
std::string quoted(const std::u16string& token);

}  // namespace scanfiles
