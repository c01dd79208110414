#pragma once

#include <string_view>

#include "tests/support/forwarding_file_system.h"

namespace testing_support {

// Drive D is a CD drive without a disk: it exists, but cannot be listed.
class NoDiskInD : public testing_support::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    platform::FsResult OpenListing(std::string_view directory, std::string_view pattern,
                                   uint8_t mask, platform::ListingHandle& listing) override {
        if (!directory.empty() && (directory[0] == 'd' || directory[0] == 'D'))
            return platform::FsResult::notFound;
        return ForwardingFileSystem::OpenListing(directory, pattern, mask, listing);
    }
};

}  // namespace testing_support
