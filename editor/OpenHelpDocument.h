#pragma once

#include "platform/CString.h"

// The user guide: the PDF beside the module file, named like it.
CString GetHelpDocumentPath();
// Hands the guide to the desktop's PDF viewer; nothing is reported when it is missing.
void OpenHelpDocument();
