#pragma once
// The console's numbered errors. Every failure of a console service (a bad
// argument, a subscript out of range, a disk or printer fault) is raised by
// one of these numbers and handled by the program's one error trap.
namespace qp {

namespace err {
constexpr int IllegalFunction = 5, OutOfMemory = 7, Subscript = 9, StringSpace = 14, DeviceTimeout = 24,
              DeviceFault = 25, OutOfPaper = 27, BadFileNumber = 52, FileNotFound = 53, DeviceIO = 57,
              DiskFull = 61, PastEnd = 62, BadFileName = 64, DeviceUnavailable = 68, PermissionDenied = 70,
              DiskNotReady = 71, MediaError = 72, PathAccess = 75, PathNotFound = 76;
}

// The console's name for an error number ("File not found").
const char* errorName(int number);
// A host errno as the console's error number.
int errorFromErrno(int e);

}  // namespace qp
