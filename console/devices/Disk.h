#pragma once
// The drives A: to D: and channel 1, over the host file system.
//
// A: .. D: are folders named by QUILPEN_DRIVE_A .. QUILPEN_DRIVE_D; C: is the
// current folder unless set. A name without a drive is relative to the current
// folder. Backslashes separate folders. When the exact name does not exist,
// an existing one that differs only in letter case is used, as DOS users expect.
// Every failure is one of the console's error numbers.
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/Errors.h"
#include "console/FileForm.h"

namespace qp {

// A hash of a line's bytes, taken a piece at a time as they are read: the
// same for the same bytes however they came in pieces.
class LineHash {
 public:
  void add(std::string_view bytes);
  size_t value() const;
  static size_t of(std::string_view bytes) {
    LineHash h;
    h.add(bytes);
    return h.value();
  }

 private:
  void mix(uint64_t word) {
    h_ = (h_ ^ word) * 0x9E3779B97F4A7C15u;
    h_ ^= h_ >> 29;
  }
  uint64_t h_ = 0x243F6A8885A308D3u, word_ = 0, length_ = 0;
  unsigned have_ = 0;  // bytes in word_
};

// What a look through the start of an input file finds (Disk::inspect).
struct InputShape {
  using Ends = LineEnd;
  Ends firstEnd = Ends::None;  // the first line end of the file
  bool ascii = true;           // no byte above 127
  bool utf8 = true;            // valid UTF-8 ...
  bool multibyte = false;      // ... holding at least one sequence of two bytes or more
  bool finalLineEnd = true;    // the last line read ends in a line end
  bool endMark = false;        // the text ends in a Ctrl-Z with nothing after it
  bool cut = false;            // text is left after the lines a load reads
  int lines = 0;               // the lines a read of the same count finds
  // Hashes of the lines read (LineHash), sorted, so that a line is not
  // composed (NFC) into the very text of another line of the file.
  std::vector<size_t> lineHashes;
};

// Which file a name leads to, as the system tells files apart: the same
// file whatever name reaches it (a drive letter, a path, other letter case,
// a link).
struct FileIdentity {
  bool known = false;  // false: no such file, or not looked at
  unsigned long long device = 0, inode = 0;
  // The version: a rewrite in place keeps the inode and changes these.
  long long size = 0, mtimeNs = 0;
  bool sameFile(const FileIdentity& o) const {
    return known && o.known && device == o.device && inode == o.inode;
  }
  bool sameVersion(const FileIdentity& o) const {
    return sameFile(o) && size == o.size && mtimeNs == o.mtimeNs;
  }
};

struct DirEntry {
  std::string name;
  bool folder = false;
};

class Disk {
 public:
  struct Drives {
    std::array<std::optional<std::filesystem::path>, 4> folder;  // A: .. D:
    std::filesystem::path current = ".";
  };
  static Drives fromEnvironment();

  // A new file at `path` holding `bytes`, flushed to the disk, with these
  // permission bits. False, with nothing left behind, when it cannot be
  // written whole; `exists` says whether that was because the name is taken.
  static bool createFile(const std::filesystem::path& path, std::string_view bytes, unsigned mode,
                         bool& exists);
  // The permission bits of the regular file at `path`, if it is one.
  static std::optional<unsigned> regularFileMode(const std::filesystem::path& path);
  // The file at `path` (through links); unknown where there is none.
  static FileIdentity identifyPath(const std::filesystem::path& path);

  explicit Disk(Drives drives);
  ~Disk();
  Disk(const Disk&) = delete;
  Disk& operator=(const Disk&) = delete;

  // Resolves a name as typed. Returns 0 or an error number.
  int resolve(std::string_view name, std::filesystem::path& out) const;
  // The file a name as typed leads to (through links); unknown where there
  // is none or the name leads nowhere.
  FileIdentity identify(std::string_view name) const;
  // The file channel 1 last read, or last wrote whole.
  const FileIdentity& channelFile() const { return channelFile_; }
  // The root folder of a drive letter, or an error number.
  int driveRoot(char letter, std::filesystem::path& out) const;
  // The names in a folder (files and folders, "." and ".." left out), sorted.
  int list(const std::filesystem::path& folder, std::vector<DirEntry>& out,
           unsigned long long& freeBytes) const;

  // Channel 1. Output goes to an unnamed file in the target's folder that
  // takes the target's place only when it is closed: a failure part-way
  // leaves the old file, and a program killed part-way leaves nothing (the
  // system drops a file that has no name). Where the folder cannot hold
  // unnamed files, a hidden temporary beside the target stands in, and the
  // next save of that name sweeps away any such temporary whose writer is
  // gone. A file with other names (hard links), one the user may write in
  // a folder the user may not, or one whose owner and group a new file could
  // not have (another user's), is written in place, all at once at the
  // close, its room reserved first and synced after. Saving through a
  // symbolic link writes the file the link names, creating it if need be.
  int openOutput(std::string_view name);
  int openInput(std::string_view name);
  int writeLine(std::string_view text, std::string_view lineEnd = "\r\n");
  int readLine(std::string& out);
  // How the line readLine gave last ended (None: at the end of the file).
  LineEnd lineEndRead() const { return endRead_; }
  // Looks through what reading `lines` lines (0: all) of the open input file
  // would read, then goes back to its start. From then on, in a file whose
  // first line end is a lone LF only LF ends a line (a CR is text); in any
  // other, CR LF, CR and LF each end one.
  int inspect(int lines, InputShape& out);
  bool endOfFile();
  int close();   // commits an output file
  void abort();  // drops an output file unwritten; closes an input file
  bool isOpen() const { return file_ != nullptr; }

  // Test seams: when set, each is asked first and the operation fails with
  // the error number it returns (0 lets it through). A write or read that
  // fails this way fails as a real one would: the channel is spoilt.
  std::function<int(size_t bytesWrittenSoFar)> writeFault;
  std::function<int(size_t bytesReadSoFar)> readFault;
  std::function<int(const std::filesystem::path&)> openFault;  // files and folders
  // The longest line channel 1 will read before reporting "Out of memory",
  // and the most it reads from one file, so no file can exhaust memory.
  size_t maxLineBytes = 64u << 20;
  size_t maxReadBytes = 256u << 20;
  // Use named temporaries even where unnamed files work (to test that route).
  bool namedTemporaries = false;

 private:
  Drives drives_;
  // How an output file reaches its target.
  enum class Route { Unnamed, Named, InPlace };
  int openInPlace(const std::filesystem::path& target);
  int commitUnnamed();
  int commitInPlace();

  std::FILE* file_ = nullptr;
  bool output_ = false;
  Route route_ = Route::Unnamed;
  std::filesystem::path target_, temp_;
  // Input: the file's bytes a block at a time.
  static constexpr size_t InputBlock = 16384;
  bool fillInput();  // false at the end of the file or on a failure
  int peekInput() { return fillInput() ? static_cast<unsigned char>(in_[inPos_]) : EOF; }
  // Where the first byte that ends a line (or the text) stands in `n` bytes.
  size_t lineBreakIn(const char* bytes, size_t n) const;
  void dropInput();
  std::unique_ptr<char[]> in_;
  size_t inPos_ = 0, inLength_ = 0;
  // What inspect found of each line: its length (a read takes the room for
  // it at once), and the line a read refuses as too long before keeping a
  // byte of it (-1: none).
  std::vector<size_t> lineLengths_;
  long tooLong_ = -1;
  size_t linesGiven_ = 0;   // by readLine since the file was opened or inspected
  int targetFd_ = -1;       // in place: the target, open for writing
  char* memory_ = nullptr;  // in place: the text, gathered until the close
  size_t memorySize_ = 0;
  size_t written_ = 0, read_ = 0;
  bool lfOnly_ = false;  // input: only LF ends a line
  LineEnd endRead_ = LineEnd::None;
  FileIdentity channelFile_;
  // The first failure on the open channel: a file that failed part-way is
  // never passed off as whole, so every later write, read or close repeats it.
  int failed_ = 0;
};

}  // namespace qp
