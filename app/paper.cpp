/*
 * Looks papers up in libpaper and copies what it finds into Sheets, falling back step by step so a
 * system sheet always results.
 */
#include "app/paper.h"

#include <paper.h>
#include <strings.h>

#include <cstdlib>

namespace qp {

std::optional<Sheet> sheetNamed(const std::string& name) {
  const struct paper* p = paperinfo(name.c_str());
  if (!p) return std::nullopt;
  return Sheet{papername(p), paperpswidth(p), paperpsheight(p)};
}

Sheet systemSheet() {
  char* name = systempapername();
  std::optional<Sheet> s;
  if (name) {
    s = sheetNamed(name);
    // The caller owns the string systempapername allocates.
    std::free(name);
  }
  if (!s) s = sheetNamed(defaultpapername());
  // 8.5 by 11 inches at 72 points an inch.
  if (!s) s = Sheet{"letter", 612, 792};
  return *s;
}

bool usPaper(const std::string& name) {
  static const char* const us[] = {"letter",     "legal", "executive", "ledger", "tabloid", "statement",
                                   "halfletter", "11x17", "note",      "folio",  "quarto",  "10x14"};
  for (const char* n : us)
    if (strcasecmp(name.c_str(), n) == 0) return true;
  // Names not listed, even unknown ones, count as not US.
  return false;
}

}  // namespace qp
