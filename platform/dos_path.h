// DOS paths inside, host paths outside: the two conversions between them.
//
// Resolving walks the drive's host directory component by component and
// matches each against what exists, as Windows would: exactly, then ignoring
// ASCII letter case, then as the same text in another encoding (a name in
// code page 932 or 1252 matches the same name stored in UTF-8, and the other
// way round). A component that matches nothing is spelt in UTF-8, so that
// what the program creates is named in UTF-8: a name that is not UTF-8 is
// read as Windows-1252. Empty
// components are passed over; "." and ".." are resolved on the text and never
// climb above the drive's directory.
#pragma once

#include <string>
#include <string_view>

#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/listing_cache.h"

namespace platform {

// Resolves a DOS path (C:\A\B, C:A, \A, A\B relative to the current
// directory) to a host path. invalidName for a component holding '/', NUL
// or ':', for an empty path; notFound for a drive letter the map lacks.
// The path need not exist: ok with the unmatched rest spelled in UTF-8.
// "C:A" is relative to the drive's root; several entries that match a
// component equally well give the first name in byte order. With a cache,
// a directory already listed into it is not listed again.
FsResult ResolveDosPath(const DriveMap& map, std::string_view dosPath, std::string& hostPath,
                        ListingCache* cache = nullptr);

// The last component of a path whose lookup was left to the call that uses
// it; directory empty when nothing was left (every component looked up, or
// a directory above it missing).
struct DeferredComponent {
    std::string directory;  // the host directory it lies in
    std::string name;       // as written
};

// ResolveDosPath for an entry that a call will use and so tell whether it
// is there: the last component is taken as written (as most are), saving a
// look at it; only when the call finds nothing there is ResolveDeferred
// asked for the entry that matches it otherwise.
FsResult ResolveDosPathDeferred(const DriveMap& map, std::string_view dosPath,
                                std::string& hostPath, DeferredComponent& deferred,
                                ListingCache* cache = nullptr);
// The host path of the entry that matches a deferred component in other
// letter case or encoding; the spelling a new entry gets when none does.
std::string ResolveDeferred(const DeferredComponent& deferred, ListingCache* cache = nullptr);

// ResolveDosPath for a name about to be made: where the cache has listed
// its directory, the last component is looked up in that listing only. An
// entry of that exact name made by someone else since is then met by the
// call itself: an exclusive create fails, a rename replaces it, as after a
// lookup.
FsResult ResolveDosPathForCreate(const DriveMap& map, std::string_view dosPath,
                                 std::string& hostPath, ListingCache* cache);

// "C:\EUDORA (/srv/oldpc/c/EUDORA)": the DOS path, and the host path when
// the map resolves it to another text; for messages.
std::string WithHostPath(const DriveMap& map, const std::string& dosPath);

// The DOS path of an absolute host path: the drive whose host root is its
// longest prefix, then the rest with backslashes (/srv/c/EUDORA -> C:\EUDORA).
// "//", "." and ".." are tidied on the text first; a relative host path is
// taken from the current directory. Empty when no drive holds the path
// (possible only when the map gives Z: a directory of its own).
std::string HostToDosPath(const DriveMap& map, std::string_view hostPath);

// A path as it enters the program (command line, control file, INI value,
// file dialog): a host path (one that starts with '/') becomes its DOS path,
// any other text, and a host path no drive holds, is returned unchanged.
std::string AcceptPath(std::string_view input);

// The process's current directory as a DOS path with a trailing backslash.
std::string CurrentDosDirectory(const DriveMap& map);

}  // namespace platform
