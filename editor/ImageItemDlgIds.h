#pragma once

// The controls of the image item dialog's template, named as the template's controls are labelled.
enum : int
{
    IDC_IMAGE = 285,
    IDC_BROWSE = 128,
    IDC_TITLE = 286,
    IDC_DESCRIPTION = 287,
    IDC_LINK_TO = 148,
    IDC_ADDRESS_LABEL = 205, // "URL:" or "Page:", after the link type
    IDC_URL = 149,
    IDC_PAGE = 434,
    IDC_SELECT = 192,
    IDC_TARGET_LABEL = 426,
    IDC_TARGET = 150,
};
