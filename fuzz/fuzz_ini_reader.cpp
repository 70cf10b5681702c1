// The INI reader on arbitrary file bytes (UTF-8, UTF-8 with a BOM or UTF-16LE with one), looking
// up the sections and keys the lightbox definitions use.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const char16_t* lookups[][2] = {{u"attribute", u"rel"},
                                    {u"init", u"script"},
                                    {u"init", u"settings"},
                                    {u"INIT", u""},
                                    {u"", u""}};
    for (const auto& lookup : lookups)
        if (const auto value = platform::FindIniValue(bytes, lookup[0], lookup[1]))
        {
            if (value->GetLength() > int(size))
                __builtin_trap();
            // A value is the rest of one line: it never holds a line end.
            if (value->View().find_first_of(u"\r\n") != std::u16string_view::npos)
                __builtin_trap();
        }
    return 0;
}
