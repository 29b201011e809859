// The console's numbered errors: their names, and the host errors they stand for.
#include "console/Errors.h"

#include <cerrno>

namespace qp {

// The case labels are the values of the constants in err, written out as numbers, so a new
// constant there needs a case here or its name comes out as the default. The result points to a
// string literal, which callers must not free.
const char* errorName(int n) {
  switch (n) {
    case 5: return "Illegal function call";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 14: return "Out of string space";
    case 24: return "Device timeout";
    case 25: return "Device fault";
    case 27: return "Out of paper";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 64: return "Bad file name";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 72: return "Disk-media error";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Unprintable error";
  }
}

// Several errno values share one number, so the host's exact reason cannot be had back from the
// result.
int errorFromErrno(int e) {
  switch (e) {
    case ENOENT: return err::FileNotFound;
    case ENOTDIR:
    case ELOOP: return err::PathNotFound;  // a chain of links that leads nowhere
    case EACCES:
    case EPERM:
    case EROFS: return err::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return err::DiskFull;
    case EIO: return err::DeviceIO;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return err::BadFileName;
    case EISDIR: return err::PathAccess;
    case ENOMEM: return err::OutOfMemory;
    case ENXIO:
    case ENODEV: return err::DeviceUnavailable;
    // Takes in 0 as well, so call this only after a failure: no error at all would come out as 57.
    default: return err::DeviceIO;
  }
}

}  // namespace qp
