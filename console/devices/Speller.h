#pragma once
// The spelling checker: quilpen-spell, a helper process started at the
// first Ctrl+T and kept for the rest of the run (Hunspell and its
// dictionary never enter the editor), spoken to over a socket one line a
// request; the user's own word list; and the words of a line of text.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qp {

// The dictionary to look for: QUILPEN_DICTIONARY when set (a name such as
// de_CH, or a path without .aff/.dic), else the language of LC_MESSAGES,
// then of LANG ("de_DE.UTF-8" is de_DE); C, POSIX or none is en_US.
std::string dictionaryWanted(const char* quilpenDictionary, const char* lcMessages, const char* lang);
std::string dictionaryWanted();  // from the environment

// What to tell the user when that dictionary is not there.
std::string noDictionaryNotice(const std::string& wanted);

// A word of a line: letters with apostrophes inside (don't, l'été), found
// at character `at` and `length` characters long. Anything but letters,
// digits and apostrophes stands between words (blanks, punctuation, the
// brackets of italics); a run that holds a digit (1999, 2nd) is no word,
// and the apostrophes at a word's ends are not of it.
struct WordAt {
  size_t at, length;
};
std::vector<WordAt> wordsOf(std::u32string_view line);

class Speller {
 public:
  enum class State { Off, Ready, NoDictionary, Failed };

  // `helper`: the program to run; empty, quilpen-spell beside this program
  // or where the package puts it, else on PATH.
  explicit Speller(std::string helper = {});
  ~Speller();
  Speller(const Speller&) = delete;
  Speller& operator=(const Speller&) = delete;

  // Starts the helper with this dictionary unless it runs already.
  State start(const std::string& dictionary);
  State state() const { return state_; }
  // Why it failed (State::Failed): "quilpen-spell not found", ...
  const std::string& why() const { return why_; }

  // Whether the dictionary knows each word (UTF-8); empty once it failed.
  std::vector<bool> known(const std::vector<std::string>& words);
  // What the dictionary offers instead of the word, best first.
  std::vector<std::string> suggestions(const std::string& word);
  // Words known (or no longer known) for the rest of the run.
  bool add(const std::vector<std::string>& words);
  bool remove(const std::vector<std::string>& words);

  // How long an answer may take before the helper counts as stopped.
  int answerMs = 5000;

 private:
  bool ask(const std::string& requests, size_t answers, std::vector<std::string>& out);
  void fail(std::string why);
  void stop();

  std::string helper_;
  State state_ = State::Off;
  std::string why_;
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string unread_;  // bytes read past the last answer taken
};

// The user's own words: $XDG_DATA_HOME/quilpen/words, else
// ~/.local/share/quilpen/words; one word a line, UTF-8.
std::filesystem::path userWordsPath();
// The words in it (none when there is no such file).
std::vector<std::string> readUserWords();
// Adds a word at its end, the file (and its folder) made when missing, the
// file readable by its owner alone. 0, or the errno of what failed.
int keepUserWord(const std::string& word);

}  // namespace qp
