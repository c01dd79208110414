// The program's own resources: the string table and the custom resources of
// types 12000, 13000 and 14000, compiled from the scripts in this folder.
#pragma once

#include "platform/resource_store.h"

namespace resources {

// The bundle to install with platform::InstallResources; it lives as long as
// the program.
const platform::ResourceBundle& ProgramResources();

}  // namespace resources
