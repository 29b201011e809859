#pragma once
// The state folder ($XDG_STATE_HOME/quilpen, else ~/.local/state/quilpen):
// recovery copies of documents with unsaved changes, the texts set aside,
// and the locks that keep one Quilpen to a file. Every file here is written
// whole or not at all, and every lock is one the kernel lets go of when its
// holder dies, however it dies.
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qp {

class StateFolder {
 public:
  // Where the state folder is: $XDG_STATE_HOME/quilpen, else
  // $HOME/.local/state/quilpen; none when QUILPEN_RECOVERY is "off" (or
  // there is no home to put it in).
  static std::optional<std::filesystem::path> locationFromEnvironment();

  explicit StateFolder(std::filesystem::path folder);
  ~StateFolder();
  StateFolder(const StateFolder&) = delete;
  StateFolder& operator=(const StateFolder&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path asideFolder() const { return folder_ / "aside"; }
  // This run's own name, the start of its copies' names.
  const std::string& session() const { return session_; }

  // Makes the folder and its aside folder (0700). "" or why it cannot, or
  // why it is not to be trusted (trust).
  std::string prepare();
  // "" when the folder (and its aside folder) is the user's own and nobody
  // else can write to it, or is not there yet; one of the user's own that
  // others could write to is made 0700 first. Otherwise why not: another
  // user could take copies away or plant one to be restored.
  std::string trust() const;
  // What a file written whole takes its bytes from, a piece at a time, so
  // that the whole text never stands in memory at once.
  class Pieces {
   public:
    virtual void append(std::string_view bytes) = 0;
    void append(const char* bytes, size_t n) { append(std::string_view(bytes, n)); }

   protected:
    ~Pieces() = default;
  };
  // Replaces `name` in the folder by what `fill` appends (0600), whole or
  // not at all: written in its temporary (NAME.tmp, which then holds the
  // text before, to be written over in place the next time), synced, the
  // two swapped, the folder synced. "" or why it could not.
  std::string writeWhole(const std::string& name, const std::function<void(Pieces&)>& fill);
  std::string writeWhole(const std::string& name, std::string_view bytes);
  static bool read(const std::filesystem::path& path, std::string& out);
  // Reads a file a line at a time, a block at a time: what it holds is a
  // block and the line being read, never the whole file, and one reader
  // reads file after file in the same memory.
  class LineReader {
   public:
    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    // Starts on the file at `path`; false when it cannot be opened.
    bool open(const std::filesystem::path& path);
    // The next line, without its LF (the last may have none), good until the
    // next call; false at the end or when the file cannot be read further.
    bool next(std::string_view& line);

   private:
    bool fill();
    int fd_ = -1;
    bool end_ = false;
    std::string buffer_;
    size_t start_ = 0, used_ = 0;
  };
  void remove(const std::string& name);  // and its temporary
  // Moves a copy into the aside folder, its time made the moment it was set
  // aside (its week counts from then); its new path, or "" when it stays.
  std::filesystem::path moveAside(const std::filesystem::path& copy);
  // Of the copies set aside that `counts` names, drops the oldest until
  // together they take at most `maxBytes`; never `keep` (a name there: the
  // one just set aside, which would otherwise go as soon as it came).
  void limitAside(const std::function<bool(const std::string& name)>& counts, long long maxBytes,
                  const std::string& keep = {});
  // Takes a copy left by another run as one of this run's, under `name`.
  bool adopt(const std::filesystem::path& copy, const std::string& name);

  struct Entry {
    std::filesystem::path path;
    bool aside = false;
    std::time_t modified = 0;  // its last write; for one set aside, when that was
  };
  // Every copy (*.copy) in the folder and (withAside) in its aside folder.
  std::vector<Entry> copies(bool withAside = true) const;
  // A live copy's run is still going (its run lock is held).
  bool runAlive(const std::filesystem::path& copy) const;
  // Drops the copies set aside more than `seconds` ago.
  void expireAside(long long seconds);
  // Removes `file` when it was last written more than `seconds` ago.
  void removeIfOlder(const std::filesystem::path& file, long long seconds);

  // Holds this run's lock from its first copy to its end.
  bool holdRun();
  // Removes the locks of runs that ended and left no copy to offer.
  void sweepEndedRuns();

  // One Quilpen per file: each run that has a file open holds a lock of its
  // own, named by the file (its device and inode; the real path of a file
  // not made yet) and by the run. Taken: this run's lock is held and no other
  // run holds one; HeldElsewhere: this run's is held too, and another run's
  // (`holderPid`) as well; Failed: none could be taken.
  enum class Lock { Taken, HeldElsewhere, Failed };
  Lock lockFile(const std::filesystem::path& realPath, long& holderPid);
  void unlockFile();  // and removes the lock file
  bool holdsFileLock() const { return fileLockFd_ >= 0; }
  // This run holds the lock of the file at `realPath`, as it stands now.
  bool holdsLockFor(const std::filesystem::path& realPath) const;

  static std::time_t wallSeconds();

 private:
  std::filesystem::path runLockPath(const std::string& session) const;
  std::filesystem::path folder_;
  std::string session_;
  int runLockFd_ = -1;
  int fileLockFd_ = -1;
  std::filesystem::path fileLockPath_;
  std::string fileLockKey_;
};

}  // namespace qp
