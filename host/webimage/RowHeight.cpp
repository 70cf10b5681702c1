/*
 * Walks one index over the text, past blanks, digits and an optional unit, and accepts the text
 * only if the index reaches its end.
 */
#include "host/webimage/RowHeight.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::size_t SkipBlanks(const std::string& text, std::size_t at)
{
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    return at;
}

std::size_t SkipDigits(const std::string& text, std::size_t at)
{
    // The cast matters: isdigit is undefined for a negative char other than EOF.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}
} // namespace

bool ReadMaxRowHeight(const std::string& text, int rowHeight, bool& limit, double& pixels)
{
    // Set first, so that a refused text also leaves no limit.
    limit = false;
    pixels = 0;
    if (text == "false")
        return true;
    // Digits, then optionally "." and digits: no sign, exponent or leading point.
    const std::size_t start = SkipBlanks(text, 0);
    std::size_t end = SkipDigits(text, start);
    if (end == start)
        return false;
    if (end < text.size() && text[end] == '.')
    {
        const std::size_t fraction = SkipDigits(text, end + 1);
        // "12." stops here, as no digit follows the point.
        if (fraction == end + 1)
            return false;
        end = fraction;
    }
    const double value = std::strtod(text.substr(start, end - start).c_str(), nullptr);
    std::size_t at = SkipBlanks(text, end);
    bool percent = false;
    // at is at most text.size(), so compare cannot throw.
    if (text.compare(at, 2, "px") == 0)
        at += 2;
    else if (at < text.size() && text[at] == '%')
    {
        percent = true;
        ++at;
    }
    if (SkipBlanks(text, at) != text.size())
        return false;
    const int row = PluginRowHeight(rowHeight);
    limit = true;
    // With rowHeight 0, row is 120: "200%" gives 240, while "50%" gives 60 and is raised to 120.
    pixels = std::max<double>(row, percent ? row * value / 100 : value);
    return true;
}
