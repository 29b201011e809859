// quilpen-spell: the spelling checker Quilpen starts at the first Ctrl+T
// and keeps for the rest of its run, so that the editor itself never loads
// Hunspell or a dictionary.
//
//   quilpen-spell DICTIONARY
//
// DICTIONARY is a name (en_US, looked for in $DICPATH, /usr/share/hunspell
// and /usr/share/myspell) or a path without .aff/.dic. The first line
// written is "ready" once the dictionary is loaded, or "missing" (and the
// exit status 1) when there is none. Then each line read is one request,
// answered by one line, words in UTF-8 whatever the dictionary's encoding:
//
//   ?WORD   "1" when the dictionary knows the word, else "0"
//   &WORD   the suggestions, separated by tabs (an empty line: none)
//   +WORD   the word known from now on ("1")
//   -WORD   a word added so forgotten again ("1")
//
// Anything else is answered by an empty line. It ends at the end of its input.
#include <iconv.h>
#include <unistd.h>
#include <hunspell.hxx>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

bool readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The .aff/.dic pair's common start, or "" when there is none.
std::string findDictionary(const std::string& wanted) {
  if (wanted.empty()) return {};
  auto both = [](const std::string& base) { return readable(base + ".aff") && readable(base + ".dic"); };
  if (wanted.find('/') != std::string::npos) return both(wanted) ? wanted : std::string();
  std::vector<std::string> dirs;
  if (const char* path = std::getenv("DICPATH")) {
    std::string all = path;
    for (size_t from = 0; from <= all.size();) {
      size_t end = all.find(':', from);
      if (end == std::string::npos) end = all.size();
      if (end > from) dirs.push_back(all.substr(from, end - from));
      from = end + 1;
    }
  }
  for (const char* d : {"/usr/share/hunspell", "/usr/share/myspell", "/usr/share/myspell/dicts"})
    dirs.push_back(d);
  for (std::string base : dirs) {
    base += '/';
    base += wanted;
    if (both(base)) return base;
  }
  return {};
}

// Text from one encoding to another; what cannot be converted is left out.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool works() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  std::string operator()(const std::string& in) const {
    std::string out(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (srcLeft > 0) {
      if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
      if (errno != EILSEQ && errno != EINVAL) break;
      ++src;  // a character the other side cannot hold
      --srcLeft;
    }
    out.resize(out.size() - dstLeft);
    return out;
  }

 private:
  iconv_t cd_;
};

// Writes all of `bytes` to standard output.
bool writeOut(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(1, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: quilpen-spell DICTIONARY\n", stderr);
    return 2;
  }
  const std::string base = findDictionary(argv[1]);
  if (base.empty()) {
    writeOut("missing\n");
    return 1;
  }
  Hunspell dictionary((base + ".aff").c_str(), (base + ".dic").c_str());
  std::string encoding = dictionary.get_dict_encoding();
  const bool utf8 = encoding.empty() || strcasecmp(encoding.c_str(), "UTF-8") == 0;
  std::unique_ptr<Converter> toDictionary, fromDictionary;
  if (!utf8) {
    toDictionary = std::make_unique<Converter>(encoding, "UTF-8");
    fromDictionary = std::make_unique<Converter>("UTF-8", encoding);
    if (!toDictionary->works() || !fromDictionary->works()) {
      writeOut("missing\n");
      return 1;
    }
  }
  auto in = [&](const std::string& w) { return utf8 ? w : (*toDictionary)(w); };
  auto out = [&](const std::string& w) { return utf8 ? w : (*fromDictionary)(w); };
  if (!writeOut("ready\n")) return 1;

  // Requests come in batches (the words of a line): every whole line read is
  // answered, and the answers go out together.
  std::string pending, answers;
  char chunk[16384];
  for (;;) {
    const ssize_t got = read(0, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(chunk, static_cast<size_t>(got));
    size_t from = 0;
    for (size_t end; (end = pending.find('\n', from)) != std::string::npos; from = end + 1) {
      const std::string line = pending.substr(from, end - from);
      const char what = line.empty() ? '\0' : line[0];
      const std::string word = line.empty() ? line : in(line.substr(1));
      switch (what) {
        case '?': answers += dictionary.spell(word) ? "1" : "0"; break;
        case '&': {
          std::string all;
          for (const std::string& s : dictionary.suggest(word)) {
            const std::string shown = out(s);
            if (shown.empty() || shown.find_first_of("\t\n") != std::string::npos) continue;
            if (!all.empty()) all += '\t';
            all += shown;
          }
          answers += all;
          break;
        }
        case '+':
          dictionary.add(word);
          answers += "1";
          break;
        case '-':
          dictionary.remove(word);
          answers += "1";
          break;
        default: break;
      }
      answers += '\n';
    }
    pending.erase(0, from);
    if (!answers.empty() && !writeOut(answers)) return 1;
    answers.clear();
  }
  return 0;
}
