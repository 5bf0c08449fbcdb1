#pragma once
// The used and total space of a folder's storage, as the folder rows of the
// manager lists show it after the folder name: " (412/512MB)",
// " (500MB/1.95GB)", " (1.50/2.00GB)", or " (-/-MB)" when it is not known.
#include <optional>
#include <string>

#include "platform/core/Files.h"

namespace trek::manager {

// used = total - free; MB and GB of 1024 * 1024 and 1024^3 bytes, GB with two
// decimals cut (not rounded). The unit is written once when both figures
// share it, after each figure otherwise.
std::string MemoryFigureText(const std::optional<platform::StorageSpace>& space);

// The same for the storage that holds `folder` (a native path).
std::string MemoryFigureOf(const std::string& folder);

}  // namespace trek::manager
