/*
 * Builds JSON string literals from UTF-8 text, escaping quotes, backslashes and control characters
 * and copying other bytes as they are.
 */
#include "host/project/Json.h"

#include <cstdio>

std::string JsonQuote(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    // Unsigned, because a negative char from a multi-byte UTF-8 sequence would pass the test below
    // 0x20 and be escaped.
    for (unsigned char c : utf8)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20)
            {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            }
            else
                out += char(c);
        }
    }
    out += '"';
    return out;
}
