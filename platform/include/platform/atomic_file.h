// Replacing a file's contents so that a crash leaves either the old file or
// the new one, never a part of either.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// How far a file written reaches before the write returns: the disk, or the
// system only, from which a killed process loses nothing (a crash of the
// system may leave the old file then).
enum class FileSync { kToDisk, kToSystem };

// Writes the contents to a new file beside `path`, flushes it to the disk
// (as `sync` asks) and renames it over `path`. The new file has the permissions of the file it
// replaces from its creation on, so a secret in it is never open to more
// eyes than before; a file written for the first time is its owner's alone.
// Temporary files that writers of `path` left when they died mid-way are
// removed first. False, with `path` untouched, when any step fails (the
// folder must exist) and when the file is read-only to its owner: the user
// made it so, and a rename would replace it all the same. errno then tells
// why (EACCES for a read-only file).
bool WriteFileAtomically(const std::string& path, std::string_view contents, FileSync sync = FileSync::kToDisk);

// Writes all the bytes to the descriptor, going on after a signal; false,
// with errno set, when a write fails (some of the bytes may be written then).
bool WriteAll(int descriptor, std::string_view bytes);

// Flushes the folder that holds `path` to the disk: a file just created or
// renamed is found after a crash only once its folder's entry is there.
// False, with errno set, when it cannot.
bool SyncFolderOf(const std::string& path);

// Why a write of `path` failed, as the user is told it: the file is
// read-only, its folder takes no writing, or the write itself failed (a
// full disk).
std::string WriteFaultText(const std::string& path);

}  // namespace platform
