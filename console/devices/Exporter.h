#pragma once
// quilpen-export, the program that writes a document as ODT, DOCX, HTML,
// Markdown or text: run by the editor with the document on its standard
// input, and put in the editor's place by `quilpen --export`. The editor
// links none of the libraries the forms need.
#include <string>
#include <vector>

namespace qp {

// quilpen-export in this program's own folder when it is there, else the
// bare name, for the search of PATH.
std::string exporterProgram();

// Puts quilpen-export in this process's place, named `name` in what it
// says, with `args` after its name. Returns only when it cannot be run:
// the errno of the exec.
int execExporter(const std::string& name, const std::vector<std::string>& args);

// Runs quilpen-export with `args`, `input` on its standard input, for at
// most `timeoutMs`. Empty when it wrote the file; else why not (the first
// line it said, or why it could not be run).
std::string runExporter(const std::vector<std::string>& args, const std::string& input, int timeoutMs);

}  // namespace qp
