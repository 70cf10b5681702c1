#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/CExtensionModule.h"
#include "host/HostCommand.h"

// The module named by --module, or the rowquilt module of the host's extensions folder.
std::string ModulePathFor(const HostArgs& args);
// Loads the module for a command; on failure prints the reason and returns null.
std::unique_ptr<CExtensionModule> LoadModuleFor(const HostArgs& args);

bool ReadWholeFile(const std::string& path, std::vector<BYTE>& bytes, std::string& error);
// Writes a file atomically: a temporary file beside it, flushed, then renamed over it.
bool WriteFileAtomically(const std::string& path, const std::vector<BYTE>& bytes,
                         std::string& error);

std::vector<BYTE> StoreRecord(CSitewrightExtension& object);
// Loads a raw record into the object; on failure error tells why and at which byte offset.
bool LoadRecord(CSitewrightExtension& object, const std::vector<BYTE>& bytes,
                const std::string& name, std::string& error);
