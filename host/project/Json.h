#pragma once

#include <string>

#include "platform/CString.h"

// A JSON string literal of the text.
std::string JsonQuote(const std::string& utf8);
inline std::string JsonQuote(const CString& text)
{
    return JsonQuote(text.ToUtf8());
}
