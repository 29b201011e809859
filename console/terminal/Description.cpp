#include "console/terminal/Description.h"

#include <term.h>

#include <cstring>

namespace qp::description {

namespace {

// The loaded entry: the terminal's first member, as term.h's CUR reads it.
const TERMTYPE& entry() { return *reinterpret_cast<const TERMTYPE*>(cur_term); }

// Where `name` stands in one of the library's null-ended lists of names.
int indexIn(const char* const* names, const char* name) {
  for (int i = 0; names[i]; ++i)
    if (std::strcmp(names[i], name) == 0) return i;
  return -1;
}

// The slot of an extended name among those of one kind: the extended names
// come after the standard ones in each array, and their names are listed
// together, flags first, then numbers, then strings.
int extendedIn(const char* name, unsigned before, unsigned count, unsigned total) {
#if NCURSES_XNAMES
  const TERMTYPE& t = entry();
  for (unsigned i = 0; i < count; ++i)
    if (std::strcmp(t.ext_Names[before + i], name) == 0) return static_cast<int>(total - count + i);
#else
  (void)name, (void)before, (void)count, (void)total;
#endif
  return -1;
}

}  // namespace

const char* string(const char* name) {
  if (!cur_term) return nullptr;
  const TERMTYPE& t = entry();
  int i = indexIn(strnames, name);
#if NCURSES_XNAMES
  if (i < 0) i = extendedIn(name, t.ext_Booleans + t.ext_Numbers, t.ext_Strings, t.num_Strings);
#endif
  if (i < 0) return nullptr;
  const char* s = t.Strings[i];
  // Absent is null, cancelled (an entry's "cap@") is -1.
  return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

int number(const char* name) {
  if (!cur_term) return -1;
  const TERMTYPE& t = entry();
  int i = indexIn(numnames, name);
#if NCURSES_XNAMES
  if (i < 0) i = extendedIn(name, t.ext_Booleans, t.ext_Numbers, t.num_Numbers);
#endif
  if (i < 0) return -1;
  return t.Numbers[i] >= 0 ? t.Numbers[i] : -1;
}

bool flag(const char* name) {
  if (!cur_term) return false;
  const TERMTYPE& t = entry();
  int i = indexIn(boolnames, name);
#if NCURSES_XNAMES
  if (i < 0) i = extendedIn(name, 0, t.ext_Booleans, t.num_Booleans);
#endif
  return i >= 0 && t.Booleans[i] > 0;
}

}  // namespace qp::description
