#pragma once

#include <vector>

#include "host/cli/HostCommand.h"
#include "platform/CString.h"

// The pictures a command is given: the files named from positional word `first` on, then the
// files of each --images folder that end in .gif, .jpg, .jpeg, .png or .webp, by name. Each is
// taken by its absolute path. 0 when all could be read, else the status once the reason has
// been printed.
int CollectImages(const HostArgs& args, std::size_t first, std::vector<CString>& images);

// The entry the Images page makes for a file added with Shift held: the path, its title from
// the file name, and empty description, link and target.
CString ImageEntryFor(const CString& path);
