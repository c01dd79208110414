// A directory listing that closes itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/owned_handle.h"
#include "platform/file_system.h"

namespace core {

inline void CloseListing(platform::ListingHandle listing) {
    platform::Files().CloseListing(listing);
}

using OwnedListing = OwnedHandle<platform::ListingHandle, platform::kNoListing, &CloseListing>;

// Opens a listing of directory into listing, which holds nothing when the
// result is not ok.
inline platform::FsResult OpenListing(std::string_view directory, std::string_view pattern,
                                      uint8_t attributeMask, OwnedListing& listing) {
    const platform::FsResult result =
        platform::Files().OpenListing(directory, pattern, attributeMask, listing.Reset());
    if (result != platform::FsResult::ok)
        (void)listing.Release();
    return result;
}

}  // namespace core
