#pragma once

#include <string_view>

#include "platform/CString.h"

// Pieces of text shared by the markup and the document-ready script.

// The description as a caption shows it: every LF becomes "<br>", every CR is dropped.
void AppendCaptionDescription(std::u16string& out, std::u16string_view description);

// The text as the inside of a double-quoted script string literal whose value is exactly the
// text: backslash, quote and the line terminators are escaped, and "</" is written "<\/" so that
// the literal cannot end the page's script element.
void AppendScriptStringContent(std::u16string& out, std::u16string_view text);
