#include "console/devices/StateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/Posix.h"

namespace fs = std::filesystem;

namespace qp {

std::optional<fs::path> StateFolder::locationFromEnvironment() {
  if (const char* off = std::getenv("QUILPEN_RECOVERY"); off && std::strcmp(off, "off") == 0)
    return std::nullopt;
  // A relative XDG_STATE_HOME is not to be used, as the XDG rules say.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
    return fs::path(state) / "quilpen";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/state/quilpen";
  return std::nullopt;
}

StateFolder::StateFolder(fs::path folder) : folder_(std::move(folder)) {
  session_ = std::to_string(static_cast<long long>(std::time(nullptr))) + "-" + std::to_string(::getpid());
}

StateFolder::~StateFolder() {
  unlockFile();
  if (runLockFd_ >= 0) {
    ::unlink(runLockPath(session_).c_str());
    ::close(runLockFd_);
  }
}

std::time_t StateFolder::wallSeconds() { return std::time(nullptr); }

namespace {
std::string why(int e) { return std::strerror(e); }

// Makes `dir` and the folders above it that are missing, each 0700.
int makeFolders(const fs::path& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (dir.has_parent_path() && dir.parent_path() != dir)
    if (int e = makeFolders(dir.parent_path())) return e;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

bool syncFolder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

std::string hexHash(std::string_view s) {
  unsigned long long h = 14695981039346656037ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  static const char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<size_t>(i)] = digits[h & 15];
  return out;
}

// The names of the entries in `dir` but . and .., none when it cannot be
// read. readdir(3) rather than a directory iterator: the recovery scan at
// start-up is the only listing most sessions make, and this is a fraction of
// the code.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (const dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.emplace_back(e->d_name);
  ::closedir(d);
  return out;
}

// Whether `name` ends in the extension `ext` (".copy"): a name that is the
// extension alone is a hidden file without one.
bool hasExtension(const std::string& name, std::string_view ext) {
  return name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
}

// A file's temporary, beside it: where the next write of it goes.
fs::path temporaryOf(const fs::path& file) { return file.string() + ".tmp"; }

// "SESSION-N.copy" belongs to the run SESSION.
std::string sessionOf(const fs::path& copy) {
  std::string stem = copy.stem().string();
  auto dash = stem.rfind('-');
  return dash == std::string::npos ? stem : stem.substr(0, dash);
}
}  // namespace

namespace {
// "" when `dir` is missing or is a folder of this user's that nobody else
// can write to (made so if it was looser); else why it is not trusted.
std::string trustFolder(const fs::path& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return errno == ENOENT ? "" : why(errno);
  if (!S_ISDIR(st.st_mode)) return why(ENOTDIR);
  if (st.st_uid != ::geteuid()) return "the folder belongs to another user";
  if ((st.st_mode & 022) != 0 && ::chmod(dir.c_str(), 0700) != 0) return "others can write to the folder";
  return {};
}
}  // namespace

std::string StateFolder::trust() const {
  if (std::string e = trustFolder(folder_); !e.empty()) return e;
  return trustFolder(asideFolder());
}

std::string StateFolder::prepare() {
  if (std::string e = trust(); !e.empty()) return e;
  if (int e = makeFolders(folder_)) return why(e);
  if (int e = makeFolders(asideFolder())) return why(e);
  return {};
}

namespace {
// Gathers the pieces and writes them a block at a time; the first failure
// stands, and what comes after it is not written.
class BlockWriter final : public StateFolder::Pieces {
 public:
  explicit BlockWriter(int fd) : fd_(fd) {}
  using Pieces::append;
  void append(std::string_view bytes) override {
    written_ += bytes.size();
    while (!bytes.empty()) {
      const size_t n = std::min(bytes.size(), sizeof block_ - used_);
      std::memcpy(block_ + used_, bytes.data(), n);
      used_ += n;
      bytes.remove_prefix(n);
      if (used_ == sizeof block_) flush();
    }
  }
  // `n` line ends.
  void blank(size_t n) {
    written_ += n;
    while (n > 0) {
      const size_t k = std::min(n, sizeof block_ - used_);
      std::memset(block_ + used_, '\n', k);
      used_ += k;
      n -= k;
      if (used_ == sizeof block_) flush();
    }
  }
  size_t written() const { return written_; }
  int finish() {
    flush();
    return error_;
  }

 private:
  void flush() {
    if (used_ > 0 && error_ == 0) error_ = posix::writeAll(fd_, std::string_view(block_, used_));
    used_ = 0;
  }
  int fd_;
  int error_ = 0;
  size_t used_ = 0, written_ = 0;
  char block_[4096];
};

// Beyond a new text shorter than the one before, up to this much of the
// file is blanked rather than cut off.
constexpr size_t BlankAtMost = 64 * 1024;

// `temp` takes `target`'s place, and `target`'s file stays as `temp`;
// where there is no `target` yet, or the file system cannot swap two
// names, `temp` is renamed over it. 0 or the errno.
int swapInto(const fs::path& temp, const fs::path& target) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) return 0;
  if (errno != ENOENT && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}
}  // namespace

std::string StateFolder::writeWhole(const std::string& name, std::string_view bytes) {
  return writeWhole(name, [bytes](Pieces& out) { out.append(bytes); });
}

// The temporary stays beside its file, holding the text before (the two
// change places at each write), and is written over in place: where the
// size stays, the blocks are the file's already, and its sync writes the
// text alone, with none of the file system's records of a new file.
std::string StateFolder::writeWhole(const std::string& name, const std::function<void(Pieces&)>& fill) {
  if (std::string e = prepare(); !e.empty()) return e;
  const fs::path target = folder_ / name;
  const fs::path temp = temporaryOf(target);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return why(errno);
  struct stat st;
  const size_t had = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
  BlockWriter out(fd);
  fill(out);
  // Blank lines after the text keep the size: a reader stops at the text's
  // last line.
  const size_t text = out.written();
  if (text < had && had - text <= BlankAtMost) out.blank(had - text);
  int e = out.finish();
  if (!e && out.written() < had && ::ftruncate(fd, static_cast<off_t>(out.written())) != 0) e = errno;
  if (!e && ::fdatasync(fd) != 0 && errno != EINVAL) e = errno;
  if (::close(fd) != 0 && !e) e = errno;
  if (!e) e = swapInto(temp, target);
  if (e) {
    ::unlink(temp.c_str());
    return why(e);
  }
  if (!syncFolder(folder_)) return why(errno);
  return {};
}

bool StateFolder::read(const fs::path& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Read straight into `out`, sized from the file's length (one byte over,
  // so that the read finding the end needs no growth): no buffer on the stack.
  struct stat st;
  size_t room = 4096;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0)
    room = static_cast<size_t>(st.st_size) + 1;
  out.assign(room, '\0');
  size_t have = 0;
  for (;;) {
    if (have == out.size()) out.resize(out.size() * 2);
    ssize_t n = ::read(fd, out.data() + have, out.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      out.resize(have);
      ::close(fd);
      return n == 0;
    }
    have += static_cast<size_t>(n);
  }
}

StateFolder::LineReader::~LineReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool StateFolder::LineReader::open(const fs::path& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  end_ = fd_ < 0;
  start_ = used_ = 0;
  return fd_ >= 0;
}

// One block more after what is held; false at the end or on an error.
bool StateFolder::LineReader::fill() {
  if (end_) return false;
  constexpr size_t Block = 16 * 1024;
  if (start_ > 0) {  // the line begun moves to the front
    std::memmove(buffer_.data(), buffer_.data() + start_, used_ - start_);
    used_ -= start_;
    start_ = 0;
  }
  if (buffer_.size() < used_ + Block) buffer_.resize(std::max(buffer_.size() * 2, used_ + Block));
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data() + used_, buffer_.size() - used_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      end_ = true;
      return false;
    }
    used_ += static_cast<size_t>(n);
    return true;
  }
}

bool StateFolder::LineReader::next(std::string_view& line) {
  size_t from = start_;
  for (;;) {
    if (const void* nl = std::memchr(buffer_.data() + from, '\n', used_ - from)) {
      const size_t at = static_cast<size_t>(static_cast<const char*>(nl) - buffer_.data());
      line = std::string_view(buffer_.data() + start_, at - start_);
      start_ = at + 1;
      return true;
    }
    from = used_ - start_;  // where the search goes on once the line moved to the front
    if (!fill()) break;
  }
  if (start_ == used_) return false;
  line = std::string_view(buffer_.data() + start_, used_ - start_);
  start_ = used_;
  return true;
}

void StateFolder::remove(const std::string& name) {
  const fs::path file = folder_ / name;
  const bool gone = ::unlink(file.c_str()) == 0;
  if (::unlink(temporaryOf(file).c_str()) == 0 || gone) syncFolder(folder_);
}

fs::path StateFolder::moveAside(const fs::path& copy) {
  if (!prepare().empty()) return {};
  fs::path to = asideFolder() / copy.filename();
  if (::rename(copy.c_str(), to.c_str()) != 0) return {};
  ::utimensat(AT_FDCWD, to.c_str(), nullptr, 0);  // set aside now
  ::unlink(temporaryOf(copy).c_str());            // the text before it
  syncFolder(asideFolder());
  syncFolder(copy.parent_path());
  return to;
}

bool StateFolder::adopt(const fs::path& copy, const std::string& name) {
  if (!holdRun()) return false;
  if (::rename(copy.c_str(), (folder_ / name).c_str()) != 0) return false;
  ::unlink(temporaryOf(copy).c_str());  // the text before it, of the run that ended
  syncFolder(folder_);
  if (copy.parent_path() != folder_) syncFolder(copy.parent_path());
  return true;
}

std::vector<StateFolder::Entry> StateFolder::copies(bool withAside) const {
  std::vector<Entry> out;
  if (!trust().empty()) return out;  // what others may have put there is not offered
  for (bool aside : {false, true}) {
    if (aside && !withAside) break;
    const fs::path dir = aside ? asideFolder() : folder_;
    for (const std::string& name : namesIn(dir)) {
      if (!hasExtension(name, ".copy")) continue;
      fs::path path = dir / name;
      struct stat st;
      if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        out.push_back({std::move(path), aside, st.st_mtim.tv_sec});
    }
  }
  return out;
}

fs::path StateFolder::runLockPath(const std::string& session) const {
  return folder_ / ("run-" + session + ".lock");
}

namespace {
// Locks the file at `path`, created if need be, and checks that the name
// still stands for the file locked: one removed meanwhile by a sweep of
// ended runs' locks is no lock at all. The descriptor, or -1.
int lockNamed(const fs::path& path, bool& heldElsewhere) {
  heldElsewhere = false;
  for (int tries = 0; tries < 5; ++tries) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      heldElsewhere = errno == EWOULDBLOCK;
      return -fd - 2;  // still open, for the caller to read the holder from
    }
    struct stat mine, named;
    if (::fstat(fd, &mine) == 0 && ::stat(path.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
        mine.st_dev == named.st_dev)
      return fd;
    ::close(fd);
  }
  return -1;
}
}  // namespace

bool StateFolder::holdRun() {
  if (runLockFd_ >= 0) return true;
  if (!prepare().empty()) return false;
  for (int tries = 0; tries < 3 && runLockFd_ < 0; ++tries) {
    bool held = false;
    int fd = lockNamed(runLockPath(session_), held);
    if (fd >= 0) runLockFd_ = fd;
    else if (fd < -1) ::close(-fd - 2);
    if (runLockFd_ < 0) ::usleep(2000);  // a sweep had it for a moment
  }
  return runLockFd_ >= 0;
}

void StateFolder::sweepEndedRuns() {
  const std::string mine = "run-" + session_ + ".lock";
  // The temporaries of runs that ended: each holds a text older than its
  // copy, or half of one.
  const std::vector<std::string> names = namesIn(folder_);
  for (const std::string& name : names)
    if (hasExtension(name, ".tmp") && !runAlive(folder_ / name)) ::unlink((folder_ / name).c_str());
  const std::vector<Entry> live = copies(false);  // listed once, not once for each lock
  for (const std::string& name : names) {
    if (name.rfind("run-", 0) != 0 || !hasExtension(name, ".lock") || name == mine) continue;
    const std::string session = name.substr(4, name.size() - 9);
    bool used = false;
    for (const auto& c : live) used = used || sessionOf(c.path) == session;
    if (used) continue;  // its copies are still to be offered
    const fs::path path = folder_ / name;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    ::close(fd);
  }
  // The file locks of runs that were killed: nobody holds them.
  for (const std::string& name : names) {
    if (name.rfind("file-", 0) != 0 || !hasExtension(name, ".lock")) continue;
    const fs::path path = folder_ / name;
    if (path == fileLockPath_) continue;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    ::close(fd);
  }
}

bool StateFolder::runAlive(const fs::path& copy) const {
  const std::string session = sessionOf(copy);
  if (session == session_) return true;
  const fs::path lock = runLockPath(session);
  int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // no lock: its run ended without a word
  bool alive = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return alive;
}

void StateFolder::limitAside(const std::function<bool(const std::string&)>& counts, long long maxBytes,
                             const std::string& keep) {
  struct Kept {
    fs::path path;
    long long bytes;
    std::time_t at;
  };
  std::vector<Kept> kept;
  long long total = 0;
  const fs::path aside = asideFolder();
  for (const std::string& name : namesIn(aside)) {
    struct stat st;
    if (!counts(name) || ::stat((aside / name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    total += st.st_size;
    if (name != keep) kept.push_back({aside / name, static_cast<long long>(st.st_size), st.st_mtim.tv_sec});
  }
  std::sort(kept.begin(), kept.end(),
            [](const Kept& a, const Kept& b) { return a.at != b.at ? a.at < b.at : a.path < b.path; });
  for (size_t i = 0; i < kept.size() && total > maxBytes; ++i)
    if (::unlink(kept[i].path.c_str()) == 0) total -= kept[i].bytes;
}

void StateFolder::removeIfOlder(const fs::path& file, long long seconds) {
  struct stat st;
  if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && wallSeconds() - st.st_mtim.tv_sec > seconds) {
    ::unlink(file.c_str());
    ::unlink(temporaryOf(file).c_str());
  }
}

void StateFolder::expireAside(long long seconds) {
  const std::time_t now = wallSeconds();
  const fs::path aside = asideFolder();
  for (const std::string& name : namesIn(aside)) {
    const fs::path path = aside / name;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtim.tv_sec > seconds) ::unlink(path.c_str());
  }
}

namespace {
// What names a file's locks: its device and inode, the same file whatever
// name reaches it (a hard link, a symbolic one); a file not made yet, by
// its real path.
std::string lockKey(const fs::path& realPath) {
  struct stat st;
  if (::stat(realPath.c_str(), &st) == 0)
    return "i" + std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
  return "p" + hexHash(realPath.string());
}

// A file's lock: "file-KEY-PID.lock".
bool isLockOf(const std::string& name, const std::string& key) {
  const std::string start = "file-" + key + "-";
  return name.size() > start.size() && name.compare(0, start.size(), start) == 0 &&
         hasExtension(name, ".lock");
}
}  // namespace

bool StateFolder::holdsLockFor(const fs::path& realPath) const {
  return fileLockFd_ >= 0 && !realPath.empty() && fileLockKey_ == lockKey(realPath);
}

StateFolder::Lock StateFolder::lockFile(const fs::path& realPath, long& holderPid) {
  unlockFile();
  holderPid = 0;
  if (!prepare().empty()) return Lock::Failed;
  // This run's own lock first, then a look for others': two runs that open
  // the file at the same moment each see the other's.
  const std::string key = lockKey(realPath);
  const fs::path lock = folder_ / ("file-" + key + "-" + std::to_string(::getpid()) + ".lock");
  bool held = false;
  int fd = lockNamed(lock, held);
  if (fd < -1) {
    ::close(-fd - 2);
    return Lock::Failed;
  }
  if (fd < 0) return Lock::Failed;
  std::string text = std::to_string(::getpid()) + "\n" + realPath.string() + "\n";
  if (::ftruncate(fd, 0) == 0) (void)posix::writeAll(fd, text);
  fileLockFd_ = fd;
  fileLockPath_ = lock;
  fileLockKey_ = key;
  // Another run's lock names the same file, or the same path (a save gives
  // the file a new inode: a lock taken before it names the path still).
  for (const std::string& name : namesIn(folder_)) {
    if (name.rfind("file-", 0) != 0 || !hasExtension(name, ".lock") || folder_ / name == lock) continue;
    const fs::path other = folder_ / name;
    int ofd = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
    if (ofd < 0) continue;
    char buf[4200] = {};
    const ssize_t n = ::pread(ofd, buf, sizeof buf - 1, 0);
    const std::string_view recorded(buf, n > 0 ? static_cast<size_t>(n) : 0);
    const size_t nl = recorded.find('\n');
    const bool samePath = nl != std::string_view::npos && recorded.substr(nl + 1) == realPath.string() + "\n";
    if (isLockOf(name, key) || samePath) {
      if (::flock(ofd, LOCK_SH | LOCK_NB) == 0) {
        ::unlink(other.c_str());  // its run ended without letting it go
      } else if (errno == EWOULDBLOCK) {
        holderPid = std::strtol(buf, nullptr, 10);
        held = true;
      }
    }
    ::close(ofd);
    if (held) break;
  }
  return held ? Lock::HeldElsewhere : Lock::Taken;
}

void StateFolder::unlockFile() {
  if (fileLockFd_ < 0) return;
  // Removed while still held, so that nobody takes the lock of a name that
  // is about to go.
  ::unlink(fileLockPath_.c_str());
  ::close(fileLockFd_);
  fileLockFd_ = -1;
  fileLockPath_.clear();
  fileLockKey_.clear();
}

}  // namespace qp
