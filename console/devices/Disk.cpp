#include "console/devices/Disk.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/Posix.h"

namespace fs = std::filesystem;

namespace qp {

bool Disk::createFile(const fs::path& path, std::string_view bytes, unsigned mode, bool& exists) {
  exists = false;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    exists = errno == EEXIST;
    return false;
  }
  // The file gets the permissions asked for; a file system without modes
  // still takes the text.
  (void)fchmod(fd, static_cast<mode_t>(mode));
  bool ok = posix::writeAll(fd, bytes) == 0;
  if (ok && fsync(fd) != 0 && errno != EINVAL) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

std::optional<unsigned> Disk::regularFileMode(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 0777);
}

Disk::Drives Disk::fromEnvironment() {
  Drives d;
  for (int i = 0; i < 4; ++i) {
    std::string var = std::string("QUILPEN_DRIVE_") + static_cast<char>('A' + i);
    if (const char* v = std::getenv(var.c_str()); v && *v) d.folder[i] = fs::path(v);
  }
  std::error_code ec;
  d.current = fs::current_path(ec);
  if (ec) d.current = ".";
  if (!d.folder[2]) d.folder[2] = d.current;
  return d;
}

Disk::Disk(Drives drives) : drives_(std::move(drives)) {}
Disk::~Disk() { abort(); }

namespace {
// The names that stand for a device here: the bare name, in any letter
// case. With an extension ("con.txt", "aux.c") a name is a file's, as this
// system has no device of that name.
bool isDeviceName(std::string_view base) {
  std::string up;
  for (char c : base) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const char* devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                  "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
  return std::any_of(std::begin(devices), std::end(devices), [&](const char* d) { return up == d; });
}

// The existing entry of `dir` whose name equals `name` but for letter case.
std::optional<std::string> caseMatch(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return n;
  }
  return std::nullopt;
}
}  // namespace

int Disk::driveRoot(char letter, fs::path& out) const {
  int i = std::toupper(static_cast<unsigned char>(letter)) - 'A';
  if (i < 0 || i > 3 || !drives_.folder[i]) return err::DiskNotReady;
  std::error_code ec;
  if (!fs::is_directory(*drives_.folder[i], ec)) return err::DiskNotReady;
  out = *drives_.folder[i];
  return 0;
}

namespace {

// `p` with each part that is not there as written taken as the entry of
// its folder that differs from it only in letter case, where there is one.
// Out of line, as are the drives' own paths: a name typed as it stands
// runs none of it.
[[gnu::noinline]] fs::path caseMatched(const fs::path& p) {
  std::error_code ec;
  fs::path built = p.root_path();
  for (const auto& part : p.relative_path()) {
    fs::path next = built / part;
    if (!fs::exists(next, ec) && part != "." && part != "..") {
      if (auto m = caseMatch(built.empty() ? fs::path(".") : built, part.string())) next = built / *m;
    }
    built = next;
  }
  return built;
}

// "C:\DOCS\X.TXT" lies in drive C:'s folder `base`, never at the host's
// root, and ".." never climbs out of it ("C:..\X.TXT" has no folder above).
[[gnu::noinline]] int onDrivePath(const std::string& name, const fs::path& base, fs::path& p) {
  size_t first = name.find_first_not_of('/');
  if (first == std::string::npos) return err::BadFileName;
  fs::path inside = fs::path(name.substr(first)).lexically_normal();
  if (!inside.empty() && *inside.begin() == "..") return err::PathNotFound;
  p = base / inside;
  return 0;
}

}  // namespace

int Disk::resolve(std::string_view typed, fs::path& out) const {
  // Blanks around a name are not part of it, as on DOS: "LETTER.TXT " is
  // LETTER.TXT, not a second file whose name ends in a blank.
  size_t b = typed.find_first_not_of(' ');
  if (b == std::string_view::npos) return err::BadFileName;
  std::string name(typed.substr(b, typed.find_last_not_of(' ') - b + 1));
  for (unsigned char c : name)
    if (c < 32 || c == 127 || std::strchr("*?\"<>|", c)) return err::BadFileName;

  fs::path base = drives_.current;
  bool onDrive = false;
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    if (int e = driveRoot(name[0], base)) return e;
    name.erase(0, 2);
    if (name.empty()) return err::BadFileName;
    onDrive = true;
  }
  if (name.find(':') != std::string::npos) {
    // "LPT1:" and the like name a device; any other colon is not a file name.
    std::string dev = name;
    while (!dev.empty() && dev.back() == ':') dev.pop_back();
    if (dev.find(':') == std::string::npos && isDeviceName(dev)) return err::DeviceUnavailable;
    return err::BadFileName;
  }
  std::replace(name.begin(), name.end(), '\\', '/');

  fs::path p;
  if (onDrive) {
    if (int e = onDrivePath(name, base, p)) return e;
  } else {
    p = name[0] == '/' ? fs::path(name) : base / name;
  }
  std::string last = p.filename().string();
  if (last.empty()) return err::BadFileName;
  for (const auto& part : p)
    if (part.string().size() > 255) return err::BadFileName;

  std::error_code ec;
  if (!fs::exists(p, ec)) p = caseMatched(p);
  // A device name as the last part ("LPT1", "C:\LPT2"), unless a file of
  // that name is there: an existing file is always the file it is.
  if (isDeviceName(last) && !fs::is_regular_file(p, ec)) return err::DeviceUnavailable;
  out = p;
  return 0;
}

int Disk::list(const fs::path& folder, std::vector<DirEntry>& out, unsigned long long& freeBytes) const {
  out.clear();
  if (openFault)
    if (int e = openFault(folder)) return e;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return errorFromErrno(ec.value());
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return errorFromErrno(ec.value());
    DirEntry e;
    e.name = it->path().filename().string();
    e.folder = it->is_directory(ec);
    out.push_back(std::move(e));
  }
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) {
    return std::lexicographical_compare(
        a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](char x, char y) {
          return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
  });
  struct statvfs sv {};
  freeBytes =
      statvfs(folder.c_str(), &sv) == 0 ? static_cast<unsigned long long>(sv.f_bavail) * sv.f_frsize : 0;
  return 0;
}

namespace {

// The hidden temporary that stands for `target` while it is written:
// ".NAME.qp-" and six random characters, the name shortened where the whole
// would be longer than a folder entry may be.
std::string tempPrefix(const fs::path& target) {
  std::string base = target.filename().string();
  constexpr size_t MaxEntry = 255, Added = 1 + 4 + 6;  // ".", ".qp-", XXXXXX
  if (base.size() + Added > MaxEntry) base.resize(MaxEntry - Added);
  return "." + base + ".qp-";
}

std::string randomSuffix() {
  static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // No randomness to be had yet: the clock and a count still differ from
    // one try to the next, and a name that exists is tried again anyway.
    static unsigned long long count = 0;
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    unsigned long long mix =
        static_cast<unsigned long long>(ts.tv_nsec) * 1000003ull ^ ++count * 0x9e3779b97f4a7c15ull;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(mix >>= 8);
  }
  std::string out;
  for (unsigned char b : bytes) out += chars[b % (sizeof chars - 1)];
  return out;
}

// Takes away the temporaries of `target` that a writer killed part-way left
// (or an older version of this program did): a writer holds a lock on its
// temporary while it lives, so one that can be locked has nobody left.
void sweepTemporaries(const fs::path& dir, const fs::path& target) {
  const std::string prefix = tempPrefix(target);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (n.size() != prefix.size() + 6 || n.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st {};
    if (fstatat(dfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid() || st.st_nlink != 1)
      continue;
    int fd = openat(dfd, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlinkat(dfd, n.c_str(), 0);
    ::close(fd);
  }
  ::close(dfd);
}

// Follows `p` through symbolic links to the file they name, which need not
// exist yet. A loop, or a chain too long to be anything else, is an error.
int followLinks(fs::path& p) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errorFromErrno(errno);
    if (!S_ISLNK(st.st_mode)) return 0;
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = readlink(p.c_str(), buf.data(), buf.size());
    if (n < 0) return errorFromErrno(errno);
    if (static_cast<size_t>(n) >= buf.size()) continue;  // it changed under us: read it again
    fs::path to(std::string(buf.data(), static_cast<size_t>(n)));
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return errorFromErrno(ELOOP);
}

FileIdentity identityOf(const struct stat& st) {
  FileIdentity id;
  id.known = true;
  id.device = static_cast<unsigned long long>(st.st_dev);
  id.inode = static_cast<unsigned long long>(st.st_ino);
  id.size = static_cast<long long>(st.st_size);
  id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return id;
}

}  // namespace

FileIdentity Disk::identify(std::string_view name) const {
  fs::path p;
  if (resolve(name, p) != 0) return {};
  return identifyPath(p);
}

FileIdentity Disk::identifyPath(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return identityOf(st);
}

int Disk::openOutput(std::string_view name) {
  abort();
  fs::path target;
  if (int e = resolve(name, target)) return e;
  if (openFault)
    if (int e = openFault(target)) return e;
  // Saving through a link writes the file it names and keeps the link; a
  // link to nothing yet gets its file.
  if (int e = followLinks(target)) return e;
  std::error_code ec;
  fs::file_status status = fs::status(target, ec);
  if (fs::is_directory(status)) return err::PathAccess;
  // A device, a pipe or a socket is not a document file.
  if (fs::exists(status) && !fs::is_regular_file(status)) return err::DeviceUnavailable;
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  if (!fs::is_directory(dir, ec)) return err::PathNotFound;
  // A file the user may not write stays as it is, though its folder would let
  // us replace it.
  bool replacing = fs::exists(status);
  if (replacing && access(target.c_str(), W_OK) != 0) return errorFromErrno(errno);

  struct stat st {};
  if (replacing && stat(target.c_str(), &st) != 0) return errorFromErrno(errno);
  // Every name of a file with more than one must see the new text: replacing
  // it would part this name from the others.
  if (replacing && st.st_nlink > 1) return openInPlace(target);
  // A folder with the sticky bit (as /tmp has) lets only a file's owner
  // replace it: someone else's file that the user may write is written.
  struct stat folder {};
  if (replacing && geteuid() != 0 && st.st_uid != geteuid() && stat(dir.c_str(), &folder) == 0 &&
      (folder.st_mode & S_ISVTX) && folder.st_uid != geteuid())
    return openInPlace(target);

  // Keep the permissions and owner of the file we replace; a new file gets
  // the usual 0666 less the umask.
  mode_t mode;
  if (replacing) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }

  sweepTemporaries(dir, target);
  // An unnamed file is given its name through /proc at the close.
  int fd = -1;
  Route route = Route::Unnamed;
  const bool unnamed = !namedTemporaries && access("/proc/self/fd", X_OK) == 0;
  if (unnamed) fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  std::string temp;
  if (fd < 0 && (!unnamed || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // This file system keeps no unnamed files: a hidden one beside the target.
    route = Route::Named;
    temp = (dir / (tempPrefix(target) + "XXXXXX")).string();
    std::vector<char> buf(temp.begin(), temp.end());
    buf.push_back('\0');
    fd = mkostemp(buf.data(), O_CLOEXEC);
    temp = buf.data();
    if (fd >= 0) flock(fd, LOCK_EX | LOCK_NB);
  }
  if (fd < 0) {
    int e = errno;
    // No room for a new file in a folder the user may not write to: a file
    // already there that the user may write is written where it stands.
    if (replacing && (e == EACCES || e == EPERM)) return openInPlace(target);
    return errorFromErrno(e);
  }
  if (route == Route::Unnamed) flock(fd, LOCK_EX | LOCK_NB);
  if (replacing && fchown(fd, st.st_uid, st.st_gid) != 0 && errno == EPERM) {
    // The new file cannot take the old one's owner and group (only root may
    // give a file away, and a group only to one of its members): put in its
    // place, it would hand another's file to this user. It is written where
    // it stands instead, as in a sticky folder.
    ::close(fd);
    if (route == Route::Named) unlink(temp.c_str());
    return openInPlace(target);
  }
  fchmod(fd, mode);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    int e = errno;
    ::close(fd);
    if (route == Route::Named) unlink(temp.c_str());
    return errorFromErrno(e);
  }
  output_ = true;
  route_ = route;
  target_ = target;
  temp_ = temp;
  written_ = 0;
  failed_ = 0;
  return 0;
}

int Disk::openInPlace(const fs::path& target) {
  // Opened now, so that a file that cannot be written says so at once; the
  // text is gathered in memory and written over the old at the close.
  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return errorFromErrno(errno);
  std::FILE* f = open_memstream(&memory_, &memorySize_);
  if (!f) {
    int e = errno;
    ::close(fd);
    return errorFromErrno(e);
  }
  file_ = f;
  output_ = true;
  route_ = Route::InPlace;
  targetFd_ = fd;
  target_ = target;
  temp_.clear();
  written_ = 0;
  failed_ = 0;
  return 0;
}

int Disk::openInput(std::string_view name) {
  abort();
  fs::path p;
  if (int e = resolve(name, p)) return e;
  if (openFault)
    if (int e = openFault(p)) return e;
  std::error_code ec;
  fs::file_status status = fs::status(p, ec);
  if (fs::is_directory(status)) return err::PathAccess;
  // Reading a device or a pipe could wait for ever or never end.
  if (fs::exists(status) && !fs::is_regular_file(status)) return err::DeviceUnavailable;
  file_ = std::fopen(p.c_str(), "rb");
  if (!file_) {
    int e = errno;
    if (e == ENOENT) {
      fs::path dir = p.parent_path();
      if (!dir.empty() && !fs::is_directory(dir, ec)) return err::PathNotFound;
    }
    return errorFromErrno(e);
  }
  output_ = false;
  target_ = p;
  struct stat st {};
  channelFile_ = fstat(fileno(file_), &st) == 0 ? identityOf(st) : FileIdentity{};
  read_ = 0;
  failed_ = 0;
  lfOnly_ = false;
  dropInput();
  return 0;
}

int Disk::writeLine(std::string_view text, std::string_view lineEnd) {
  if (!file_ || !output_) return err::BadFileNumber;
  if (failed_) return failed_;
  if (writeFault)
    if (int e = writeFault(written_)) return failed_ = e;
  if ((!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) ||
      (!lineEnd.empty() && std::fwrite(lineEnd.data(), 1, lineEnd.size(), file_) != lineEnd.size()))
    return failed_ = errorFromErrno(errno);
  written_ += text.size() + lineEnd.size();
  return 0;
}

void LineHash::add(std::string_view bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  length_ += n;
  while (have_ != 0 && i < n) {
    word_ |= uint64_t{static_cast<unsigned char>(bytes[i++])} << (8 * have_);
    if (++have_ == 8) {
      mix(word_);
      word_ = 0;
      have_ = 0;
    }
  }
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    mix(w);
  }
  for (; i < n; ++i) word_ |= uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * have_++);
}

size_t LineHash::value() const {
  LineHash h = *this;
  h.mix(h.word_ ^ (uint64_t{h.have_} << 61));
  h.mix(h.length_);
  return static_cast<size_t>(h.h_);
}

bool Disk::fillInput() {
  if (inPos_ < inLength_) return true;
  if (!file_) return false;
  if (!in_) in_ = std::make_unique<char[]>(InputBlock);
  inPos_ = 0;
  inLength_ = std::fread(in_.get(), 1, InputBlock, file_);
  return inLength_ > 0;
}

void Disk::dropInput() {
  in_.reset();
  inPos_ = inLength_ = 0;
  lineLengths_ = {};
  tooLong_ = -1;
  linesGiven_ = 0;
}

size_t Disk::lineBreakIn(const char* bytes, size_t n) const {
  auto before = [bytes](size_t limit, char c) {
    const void* at = std::memchr(bytes, c, limit);
    return at ? static_cast<size_t>(static_cast<const char*>(at) - bytes) : limit;
  };
  size_t k = before(n, '\n');
  k = before(k, 26);  // Ctrl-Z ends the file
  if (!lfOnly_) k = before(k, '\r');
  return k;
}

int Disk::readLine(std::string& out) {
  out.clear();
  endRead_ = LineEnd::None;
  if (!file_ || output_) return err::BadFileNumber;
  if (failed_) return failed_;
  if (readFault)
    if (int e = readFault(read_)) return failed_ = e;
  const size_t index = linesGiven_++;
  // Refused before a byte of it is kept: the memory it would take is never asked for.
  if (tooLong_ >= 0 && index == static_cast<size_t>(tooLong_)) {
    out = std::string();
    return failed_ = err::OutOfMemory;
  }
  if (index < lineLengths_.size()) out.reserve(std::min(lineLengths_[index], maxLineBytes));
  for (;;) {
    if (!fillInput()) {
      if (std::ferror(file_)) return failed_ = err::DeviceIO;
      if (out.empty()) return err::PastEnd;
      return 0;
    }
    const char* bytes = in_.get() + inPos_;
    const size_t n = inLength_ - inPos_;
    const size_t k = lineBreakIn(bytes, n);
    if (k > 0) {
      if (out.size() + k > maxLineBytes || read_ + k > maxReadBytes) {
        out = std::string();
        return failed_ = err::OutOfMemory;
      }
      out.append(bytes, k);
      read_ += k;
      inPos_ += k;
    }
    if (k == n) continue;
    const char c = bytes[k];
    if (c == 26) return 0;  // Ctrl-Z ends the file; it stays unread
    ++inPos_;
    ++read_;
    if (c == '\n') {  // files from today's systems end lines with LF alone
      endRead_ = LineEnd::Lf;
      return 0;
    }
    const bool crLf = peekInput() == '\n';
    endRead_ = crLf ? LineEnd::CrLf : LineEnd::Cr;
    if (crLf) {
      ++inPos_;
      ++read_;
    }
    return 0;
  }
}

namespace {
// Strict UTF-8, one byte at a time: no overlong form, no surrogate, nothing
// beyond U+10FFFF.
struct Utf8Check {
  int left = 0;                           // continuation bytes still to come
  unsigned char low = 0x80, high = 0xBF;  // the range of the next one
  bool ok = true, multibyte = false;
  void add(unsigned char b) {
    if (!ok) return;
    if (left > 0) {
      if (b < low || b > high) {
        ok = false;
        return;
      }
      low = 0x80;
      high = 0xBF;
      --left;
      return;
    }
    if (b < 0x80) return;
    multibyte = true;
    if (b >= 0xC2 && b <= 0xDF) left = 1;
    else if (b == 0xE0) left = 2, low = 0xA0;
    else if (b == 0xED) left = 2, high = 0x9F;
    else if (b >= 0xE1 && b <= 0xEF) left = 2;
    else if (b == 0xF0) left = 3, low = 0x90;
    else if (b >= 0xF1 && b <= 0xF3) left = 3;
    else if (b == 0xF4) left = 3, high = 0x8F;
    else ok = false;
  }
  // A run of bytes, ASCII skipped eight at a time.
  void addRun(const char* bytes, size_t n) {
    for (size_t i = 0; i < n && ok;) {
      if (left == 0) {
        uint64_t w;
        while (i + 8 <= n && (std::memcpy(&w, bytes + i, 8), (w & 0x8080808080808080u) == 0)) i += 8;
        while (i < n && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
        if (i == n) break;
      }
      add(static_cast<unsigned char>(bytes[i++]));
    }
  }
  // A sequence may not run over a line end.
  void lineEnd() {
    if (left > 0) ok = false;
  }
};

bool anyAbove127(const char* bytes, size_t n) {
  unsigned char high = 0;
  for (size_t i = 0; i < n; ++i) high |= static_cast<unsigned char>(bytes[i]);
  return (high & 0x80) != 0;
}
}  // namespace

int Disk::inspect(int lines, InputShape& out) {
  out = InputShape{};
  if (!file_ || output_) return err::BadFileNumber;
  if (failed_) return failed_;
  dropInput();
  Utf8Check check;
  int ended = 0;
  size_t taken = 0, lineBytes = 0, content = 0;  // lineBytes counts the line end's first byte too
  bool lastWasEnd = true, any = false;
  LineHash hash;
  auto endLine = [&] {
    check.lineEnd();
    ++ended;
    lineLengths_.push_back(content);
    lineBytes = content = 0;
    lastWasEnd = true;
    out.lineHashes.push_back(hash.value());
    hash = LineHash{};
  };
  auto take = [&] {
    const int c = peekInput();
    if (c != EOF) ++inPos_;
    return c;
  };
  for (;;) {
    if (lines > 0 && ended >= lines) {
      // Text after the last line read is cut off; a Ctrl-Z that ends the
      // file there is not text.
      int c = take();
      const bool mark = c == 26;
      if (mark) c = take();
      out.cut = c != EOF;
      out.endMark = mark && !out.cut;
      break;
    }
    if (!fillInput()) break;
    const char* bytes = in_.get() + inPos_;
    const size_t n = inLength_ - inPos_;
    const size_t k = lineBreakIn(bytes, n);
    // The text before it, as far as the limits let the read go (the read itself reports them).
    const size_t lineRoom = maxLineBytes - lineBytes, readRoom = maxReadBytes - taken;
    const size_t run = std::min({k, lineRoom, readRoom});
    if (run > 0) {
      any = true;
      lastWasEnd = false;
      if (out.ascii && anyAbove127(bytes, run)) out.ascii = false;
      check.addRun(bytes, run);
      hash.add(std::string_view(bytes, run));
      content += run;
      lineBytes += run;
      taken += run;
      inPos_ += run;
    }
    if (run < k) {
      if (lineRoom <= readRoom) tooLong_ = ended;
      break;
    }
    if (k == n) continue;
    if (taken + 1 > maxReadBytes || lineBytes + 1 > maxLineBytes) break;
    ++taken;
    ++lineBytes;
    ++inPos_;
    const char c = bytes[k];
    if (c == 26) {
      out.cut = take() != EOF;
      out.endMark = !out.cut;
      break;
    }
    any = true;
    if (out.firstEnd == InputShape::Ends::None) {
      if (c == '\n') out.firstEnd = InputShape::Ends::Lf;
      else out.firstEnd = peekInput() == '\n' ? InputShape::Ends::CrLf : InputShape::Ends::Cr;
      lfOnly_ = out.firstEnd == InputShape::Ends::Lf;
    }
    // A CR here ends a line, with the LF after it if there is one (a file
    // whose lines end in LF alone has CRs as text, never found here).
    if (c == '\r' && peekInput() == '\n') ++inPos_;
    endLine();
  }
  if (!lastWasEnd) {
    out.lineHashes.push_back(hash.value());
    lineLengths_.push_back(content);
    ++ended;
  }
  out.lines = ended;
  std::sort(out.lineHashes.begin(), out.lineHashes.end());
  check.lineEnd();
  out.utf8 = check.ok;
  out.multibyte = check.multibyte;
  out.finalLineEnd = !any || lastWasEnd;
  std::clearerr(file_);
  inPos_ = inLength_ = 0;
  linesGiven_ = 0;
  if (std::fseek(file_, 0, SEEK_SET) != 0) return failed_ = err::DeviceIO;
  return 0;
}

bool Disk::endOfFile() {
  if (!file_ || output_) return true;
  // A spoilt channel is not at its end: its failure must keep showing.
  if (failed_) return false;
  if (!fillInput()) return !std::ferror(file_);
  return in_[inPos_] == 26;
}

namespace {
void syncFolder(const fs::path& file) {
  fs::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
}
}  // namespace

// The unnamed file takes its name: straight away where the target does not
// exist yet, else under a temporary name that is then renamed over it.
int Disk::commitUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(fileno(file_));
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(target_, ec))) {
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return errorFromErrno(errno);
  }
  fs::path dir = target_.parent_path();
  for (int tries = 0; tries < 100; ++tries) {
    fs::path temp = dir / (tempPrefix(target_) + randomSuffix());
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return errorFromErrno(errno);
    }
    if (std::rename(temp.c_str(), target_.c_str()) != 0) {
      int e = errno;
      unlink(temp.c_str());
      return errorFromErrno(e);
    }
    return 0;
  }
  return err::DeviceIO;
}

// Written over the old text as carefully as a file in place allows: the
// room for the whole is reserved before a byte of the old is touched (so a
// full disk leaves the old file as it was), then the text, the new length,
// and a sync.
int Disk::commitInPlace() {
  if (std::fflush(file_) != 0) return errorFromErrno(errno);
  const off_t size = static_cast<off_t>(memorySize_);
  if (size > 0 && fallocate(targetFd_, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS)
    return errorFromErrno(errno);
  for (size_t done = 0; done < memorySize_;) {
    ssize_t n = pwrite(targetFd_, memory_ + done, memorySize_ - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errorFromErrno(errno);
    }
    done += static_cast<size_t>(n);
  }
  if (ftruncate(targetFd_, size) != 0 || fsync(targetFd_) != 0) return errorFromErrno(errno);
  return 0;
}

int Disk::close() {
  if (!file_) return 0;
  if (!output_) {
    std::fclose(file_);
    file_ = nullptr;
    dropInput();
    return 0;
  }
  int e = failed_;
  struct stat st {};
  if (route_ == Route::InPlace) {
    if (!e) e = commitInPlace();
    if (!e && fstat(targetFd_, &st) != 0) st = {};
    abort();
  } else {
    if (!e && (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0)) e = errorFromErrno(errno);
    if (!e && route_ == Route::Unnamed) e = commitUnnamed();
    if (std::fclose(file_) != 0 && !e) e = errorFromErrno(errno);
    file_ = nullptr;
    if (!e && route_ == Route::Named && std::rename(temp_.c_str(), target_.c_str()) != 0)
      e = errorFromErrno(errno);
    if (e && route_ == Route::Named) unlink(temp_.c_str());
  }
  if (e) {
    // The unfinished file is gone, so trying the close again cannot help:
    // never report this as a shortage the error trap would retry.
    if (e == err::OutOfMemory || e == err::StringSpace) e = err::DeviceIO;
    return e;
  }
  syncFolder(target_);
  if (route_ != Route::InPlace && ::stat(target_.c_str(), &st) != 0) st = {};
  channelFile_ = st.st_ino != 0 ? identityOf(st) : FileIdentity{};
  return 0;
}

void Disk::abort() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  dropInput();
  if (output_ && route_ == Route::Named) unlink(temp_.c_str());
  if (targetFd_ >= 0) ::close(targetFd_);
  targetFd_ = -1;
  std::free(memory_);
  memory_ = nullptr;
  memorySize_ = 0;
}

}  // namespace qp
