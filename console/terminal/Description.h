#pragma once
// The terminal's description as setupterm loaded it, read by capability
// name. The library's own lookups (tigetstr, tigetnum, tigetflag) build a
// table of every capability name on their first call and keep it for the
// rest of the run (8 kB of heap); these look the name up in the library's
// lists of names instead and read the loaded entry as term.h's own
// capability variables do. Call only while a description is loaded.
namespace qp::description {

// The string, or null where the description has none (absent or
// cancelled); extended names (Ss, kLFT5) included.
const char* string(const char* name);
// The number, or -1 where the description has none; one above 32767 reads
// as 32767 (the loaded entry's numbers are 16 bits wide), which is more
// than any bound the program compares a number with.
int number(const char* name);
// Whether the flag is set.
bool flag(const char* name);

}  // namespace qp::description
