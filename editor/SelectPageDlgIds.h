#pragma once

// The controls of the page picker's template besides OK and Cancel.
enum : int
{
    IDC_PAGE_TREE = 1006,
};
