#pragma once

#include <string>
#include <vector>

#include "platform/CString.h"

// What in an installed lightbox definition would break the pages the gallery writes from it: the
// gallery puts its link attribute (rel) into the links' attribute as it is, and reads each value
// only up to its capacity, cutting the rest without a word. The definition is the package's own
// and is used as it is; swhost names each such value, so that the user learns why the page
// breaks. Empty for a definition that is fine or not installed.
std::vector<std::string> LightboxProblems(const CString& name);
