// A file handle that closes itself.
#pragma once

#include "core/file_utils.h"
#include "core/owned_handle.h"
#include "platform/file_system.h"

namespace core {

using OwnedFile = OwnedHandle<platform::FileHandle, platform::kNoFile, &FileClose>;

}  // namespace core
