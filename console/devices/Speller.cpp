/*
 * Finds the words in a line of text and has a helper process check them, one request line and one
 * answer line at a time over a socket pair. A caller picks a dictionary name, calls start, and
 * then asks; known, suggestions, add and remove all go through ask, which matches answers to
 * requests by order alone. A failure in ask or start goes through fail, which ends the helper, so
 * later questions return at once until start is called again. The user's own word list is a plain
 * file, read and appended to apart from the helper.
 */
#include "console/devices/Speller.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/Posix.h"

namespace qp {

namespace fs = std::filesystem;

namespace {

// "de_DE.UTF-8" and "de_DE@euro" are de_DE.
std::string languageOf(const char* locale) {
  std::string s = locale ? locale : "";
  // With neither mark present, find_first_of gives npos and the whole string stays. The cut comes
  // before the test below, so "C.UTF-8" also ends as en_US.
  s = s.substr(0, s.find_first_of(".@"));
  if (s.empty() || s == "C" || s == "POSIX") return "en_US";
  return s;
}

bool isLetter(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  const auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  // The range relies on utf8proc numbering its letter categories in a row, LU to LO. Combining
  // marks count as letters so that an accent stored as its own character does not split a word.
  return (cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO) || cat == UTF8PROC_CATEGORY_MN ||
         cat == UTF8PROC_CATEGORY_MC;
}

bool isDigit(char32_t c) {
  if (c < 0x80) return c >= U'0' && c <= U'9';
  // ND to NO takes in letter-like and other numbers too, so a superscript two makes its run no
  // word, as a plain 2 does.
  const auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return cat >= UTF8PROC_CATEGORY_ND && cat <= UTF8PROC_CATEGORY_NO;
}

bool isApostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }

// The helper's program: beside this one (the build tree), where the package
// puts it, else on PATH.
std::string helperProgram() {
  if (std::string beside = posix::programBeside("quilpen-spell"); !beside.empty()) return beside;
#ifdef QUILPEN_HELPER_DIR
  std::string installed = QUILPEN_HELPER_DIR "/quilpen-spell";
  if (access(installed.c_str(), X_OK) == 0) return installed;
#endif
  return "quilpen-spell";
}

// The steady clock keeps the deadlines in ask right when the system's time is changed.
long long nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string dictionaryWanted(const char* quilpenDictionary, const char* lcMessages, const char* lang) {
  // An empty variable counts as unset. LC_MESSAGES set to C settles the matter as en_US, without a
  // look at LANG.
  if (quilpenDictionary && *quilpenDictionary) return quilpenDictionary;
  if (lcMessages && *lcMessages) return languageOf(lcMessages);
  return languageOf(lang);
}

std::string dictionaryWanted() {
  return dictionaryWanted(std::getenv("QUILPEN_DICTIONARY"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::string noDictionaryNotice(const std::string& wanted) {
  if (wanted.find('/') != std::string::npos)
    return "    No dictionary " + wanted + ".aff/.dic: check QUILPEN_DICTIONARY.";
  std::string package = "hunspell-";
  // de_CH becomes hunspell-de-ch.
  for (char c : wanted)
    package += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "    No dictionary for " + wanted + ": install " + package + ", or set QUILPEN_DICTIONARY.";
}

std::vector<WordAt> wordsOf(std::u32string_view line) {
  std::vector<WordAt> words;
  for (size_t i = 0; i < line.size();) {
    const char32_t c = line[i];
    if (!isLetter(c) && !isDigit(c) && !isApostrophe(c)) {
      ++i;
      continue;
    }
    size_t end = i;
    bool digit = false;
    // Takes the whole run before judging it, so that one digit rules out all of it: "2nd" leaves
    // no "nd" behind.
    for (; end < line.size(); ++end) {
      const char32_t d = line[end];
      if (isDigit(d)) digit = true;
      else if (!isLetter(d) && !isApostrophe(d)) break;
    }
    size_t from = i, to = end;
    while (from < to && isApostrophe(line[from])) ++from;
    while (to > from && isApostrophe(line[to - 1])) --to;
    // In "'tis 2nd don't" the first run is 0 to 4 and trims to {1, 3}, the second is dropped for
    // its digit, and the third gives {9, 5}. A run of apostrophes alone trims to nothing.
    if (!digit && to > from) words.push_back({from, to - from});
    i = end;
  }
  return words;
}

Speller::Speller(std::string helper) : helper_(std::move(helper)) {}

Speller::~Speller() { stop(); }

// Leaves state_ to the caller. Clearing unread_ matters: a line left from this helper would be
// taken as the next one's first answer.
void Speller::stop() {
  if (fd_ >= 0) ::close(fd_);  // the helper reads the end of its input and ends
  fd_ = -1;
  if (pid_ > 0) {
    int status = 0;
    if (!posix::waitChild(pid_, 500, status)) posix::killChild(pid_, status);
  }
  pid_ = -1;
  unread_.clear();
}

void Speller::fail(std::string why) {
  stop();
  why_ = std::move(why);
  state_ = State::Failed;
}

Speller::State Speller::start(const std::string& dictionary) {
  // A running helper is kept whatever dictionary is named now. From any other state a new one is
  // started, so a failed start can be tried again.
  if (state_ == State::Ready) return state_;
  stop();
  why_.clear();
  std::string program = helper_.empty() ? helperProgram() : helper_;
  const std::string name = fs::path(program).filename().string();
  std::string wanted = dictionary;
  char* argv[] = {program.data(), wanted.data(), nullptr};

  int sv[2], status[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    fail(name + ": " + std::strerror(errno));
    return state_;
  }
  if (pipe2(status, O_CLOEXEC) != 0) {
    // Kept before the closes, which may change errno.
    const int e = errno;
    ::close(sv[0]);
    ::close(sv[1]);
    fail(name + ": " + std::strerror(e));
    return state_;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    const int e = errno;
    for (int fd : {sv[0], sv[1], status[0], status[1]}) ::close(fd);
    fail(name + ": " + std::strerror(e));
    return state_;
  }
  if (pid == 0) {
    // Requests in, answers out, nothing onto the screen; a session of its
    // own, so that a key that interrupts the editor does not reach it.
    dup2(sv[1], 0);
    dup2(sv[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    posix::execChild(argv, program.find('/') == std::string::npos, true, status[1]);
  }
  ::close(sv[1]);
  ::close(status[1]);
  // Both are stored before the exec result is known, so that fail can close the socket and reap
  // the child. The child's end was closed here because otherwise the helper's death would never
  // show as an end of file.
  pid_ = pid;
  fd_ = sv[0];
  // POLLOUT promises only some room; a blocking send of a long request could still wait, with the
  // answers left unread.
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  if (const int e = posix::execResult(status[0])) {
    fail(e == ENOENT ? name + " not found" : name + ": " + std::strerror(e));
    return state_;
  }
  // The first answer comes once the dictionary is loaded.
  std::vector<std::string> first;
  // Loading gets at least 10 s: the default 5000 becomes 10000, while a caller's 20000 stands. The
  // old value is put back before the result is looked at, so both ways out restore it.
  const int answer = answerMs;
  answerMs = std::max(answerMs, 10000);
  const bool said = ask({}, 1, first);
  answerMs = answer;
  if (!said) return state_;
  // Not a failure: stop is called rather than fail, and why_ stays empty.
  if (first[0] == "missing") {
    stop();
    state_ = State::NoDictionary;
  } else if (first[0] == "ready") {
    state_ = State::Ready;
  } else {
    fail(name + " said: " + first[0]);
  }
  return state_;
}

// Sends the requests and reads `answers` lines back, writing and reading
// together so that neither side waits on a full socket.
bool Speller::ask(const std::string& requests, size_t answers, std::vector<std::string>& out) {
  out.clear();
  if (fd_ < 0) return false;
  const std::string name = fs::path(helper_.empty() ? helperProgram() : helper_).filename().string();
  size_t sent = 0;
  long long deadline = nowMs() + answerMs;
  for (;;) {
    // Takes whole lines only; a part of a line waits in unread_ for the rest of it.
    for (size_t end; out.size() < answers && (end = unread_.find('\n')) != std::string::npos;) {
      out.push_back(unread_.substr(0, end));
      unread_.erase(0, end + 1);
    }
    // With no requests and no answers due this is true at once, without a poll.
    if (out.size() == answers && sent == requests.size()) return true;
    const long long left = deadline - nowMs();
    if (left <= 0) {
      fail(name + " did not answer");
      return false;
    }
    // POLLOUT is asked for only while something is left to send, since an idle socket is nearly
    // always writable and poll would return at once, over and over.
    pollfd p{fd_, static_cast<short>(POLLIN | (sent < requests.size() ? POLLOUT : 0)), 0};
    const int n = poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    // A timeout goes round once more and is reported by the check of the deadline above.
    if (n <= 0) continue;
    if ((p.revents & POLLOUT) && sent < requests.size()) {
      // MSG_NOSIGNAL turns a write to a helper that has gone into an error here, instead of a
      // SIGPIPE that would end the editor.
      const ssize_t w = send(fd_, requests.data() + sent, requests.size() - sent, MSG_NOSIGNAL);
      if (w < 0 && errno != EAGAIN && errno != EINTR) {
        fail(name + " stopped");
        return false;
      }
      if (w > 0) sent += static_cast<size_t>(w);
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[8192];
      const ssize_t r = ::read(fd_, buf, sizeof buf);
      if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) {
        fail(name + " stopped");
        return false;
      }
      if (r > 0) {
        unread_.append(buf, static_cast<size_t>(r));
        // The limit is on silence, not on the whole exchange: each piece read gives another
        // answerMs, while sending alone gives none.
        deadline = nowMs() + answerMs;  // it is working
      }
    }
  }
}

// The result runs parallel to the words. A word must hold no line end, or the helper would see two
// requests where one answer is counted.
std::vector<bool> Speller::known(const std::vector<std::string>& words) {
  std::string requests;
  for (const std::string& w : words) requests += "?" + w + "\n";
  std::vector<std::string> answers;
  if (!ask(requests, words.size(), answers)) return {};
  std::vector<bool> out;
  out.reserve(answers.size());
  for (const std::string& a : answers) out.push_back(a == "1");
  return out;
}

std::vector<std::string> Speller::suggestions(const std::string& word) {
  std::vector<std::string> answers, out;
  if (!ask("&" + word + "\n", 1, answers)) return out;
  const std::string& all = answers[0];
  // The answer is one line with tabs between the offers: "the\tten" gives two, and an empty line
  // none.
  for (size_t from = 0; from < all.size();) {
    size_t end = all.find('\t', from);
    if (end == std::string::npos) end = all.size();
    if (end > from) out.push_back(all.substr(from, end - from));
    from = end + 1;
  }
  return out;
}

bool Speller::add(const std::vector<std::string>& words) {
  std::string requests;
  for (const std::string& w : words) requests += "+" + w + "\n";
  std::vector<std::string> answers;
  // True means that a line came back for each word; what it says is not looked at. The words reach
  // the helper alone, and keepUserWord is what writes to the file.
  return ask(requests, words.size(), answers);
}

bool Speller::remove(const std::vector<std::string>& words) {
  std::string requests;
  for (const std::string& w : words) requests += "-" + w + "\n";
  std::vector<std::string> answers;
  return ask(requests, words.size(), answers);
}

fs::path userWordsPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // Only an absolute path is taken; a relative one would depend on the folder the editor was
  // started in.
  if (data && *data == '/') return fs::path(data) / "quilpen" / "words";
  const char* home = std::getenv("HOME");
  const fs::path base = home && *home ? fs::path(home) : fs::temp_directory_path();
  return base / ".local" / "share" / "quilpen" / "words";
}

std::vector<std::string> readUserWords() {
  // Read with the system's calls: the editor links no iostreams.
  std::string all;
  const int fd = ::open(userWordsPath().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buf[8192];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
      // An error other than an interruption ends the reading, and the words read so far are still
      // used.
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      all.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
  }
  std::vector<std::string> words;
  for (size_t from = 0; from < all.size();) {
    size_t end = all.find('\n', from);
    if (end == std::string::npos) end = all.size();
    // For "  cat \r" ended at 7, b is 2 and e is 4, giving "cat". On a blank line the search stops
    // at the line end or beyond it, so b < end fails and nothing is added.
    const size_t b = all.find_first_not_of(" \t\r", from);
    if (b < end) {
      const size_t e = all.find_last_not_of(" \t\r", end - 1);
      words.push_back(all.substr(b, e - b + 1));
    }
    from = end + 1;
  }
  return words;
}

int keepUserWord(const std::string& word) {
  const fs::path path = userWordsPath();
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return ec.value();
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  // A list whose last line has no line end (written by hand) gets one first.
  std::string bytes = word + "\n";
  struct stat st {};
  // fd can only write, so the last byte is read through a second descriptor. An empty file needs
  // no line end first, and a byte that cannot be read counts as one.
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    const int rd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char last = '\n';
    if (rd >= 0) {
      if (pread(rd, &last, 1, st.st_size - 1) != 1) last = '\n';
      ::close(rd);
    }
    if (last != '\n') bytes.insert(bytes.begin(), '\n');
  }
  int e = posix::writeAll(fd, bytes);
  // A failed close is reported too, as a write error may show only there, but an earlier error
  // stands.
  if (::close(fd) != 0 && e == 0) e = errno;
  return e;
}

}  // namespace qp
