/*
 * Gives a test a uniquely named folder under the system's temporary directory and ties its life to
 * the object: the constructor creates it, the destructor removes it with all it holds.
 */
#pragma once
// A fresh folder for one end-to-end test, removed afterwards.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qp::e2e {

struct Folder {
  std::filesystem::path path;
  Folder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quilpen-e2e-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a writable, NUL-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    path = mkdtemp(buf.data());
  }
  ~Folder() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  std::vector<std::string> files() const {
    std::vector<std::string> out;
    // Names come in no particular order, and subfolders are listed but not entered.
    for (auto& e : std::filesystem::directory_iterator(path)) out.push_back(e.path().filename().string());
    return out;
  }
  std::string read(const std::string& name) const {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

}  // namespace qp::e2e
