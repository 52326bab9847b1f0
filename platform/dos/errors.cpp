/*
 * Translates the errno of a failed file operation into a DOS error number. Several causes share
 * one number: EISDIR and EBUSY both give 5.
 */
#include <cerrno>

#include "dos/dos.h"

namespace dos {

int DosErrorFromErrno(int errno_value, bool writing)
{
    switch (errno_value) {
    case ENOENT: return error::FileNotFound; // callers that know the directory is missing say 3
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return error::PathNotFound;
    case EMFILE:
    case ENFILE: return error::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case EBUSY: return error::AccessDenied;
    case EBADF: return error::InvalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return error::DiskWriteError;
    case EROFS: return error::WriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return error::DriveNotReady;
    case EIO: return error::HardwareFailure;
    // The direction matters only for values not listed above: 101 when writing, 100 when reading.
    // ENOSPC gives 101 either way.
    default: return writing ? error::DiskWriteError : error::DiskReadError;
    }
}

} // namespace dos
