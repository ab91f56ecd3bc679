// Saving a file the way a careful editor does. The bytes go to a new file
// beside the target, which is renamed over it only once every byte is on
// disk, so a failed save (a full disk, the file-size limit) leaves the
// earlier file whole.
//
// - A new file gets the mode the umask gives; a file replaced keeps its mode
//   (and, where the caller may, its owner and group).
// - Only a regular file or a new name is saved to. A folder, a device, a FIFO
//   or a socket, and a file whose mode bits give no write permission (as the
//   read-only attribute, whoever the caller is), are refused with
//   E_ACCESSDENIED and left as they are.
// - A symbolic link is followed: the file it names is saved, the link stays.
// - The temporary name is short, so every name the file system takes can be
//   saved.
#pragma once

#include <functional>
#include <string>

#include "engine/image_encoders.h"

namespace drawengine {

// Writes the file at `path` (bytes, as the file system names it) with what
// `produce` hands to its sink. The result is produce's failure, the failure
// of a write, E_ACCESSDENIED for a target that may not be replaced, or S_OK.
HRESULT SaveFileSafely(const std::string &path,
                       const std::function<HRESULT(const ByteSink &sink)> &produce);

}  // namespace drawengine
