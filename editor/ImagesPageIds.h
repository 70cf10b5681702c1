#pragma once

// The controls of the Images page's template, named as the template's controls are labelled.
enum : int
{
    IDC_IMAGE_LIST = 287,
    IDC_ADD = 1239,
    IDC_EDIT = 5013,
    IDC_REMOVE = 1347,
    IDC_REMOVE_ALL = 303,
    IDC_MOVE_UP = 291,
    IDC_MOVE_DOWN = 292,
};
