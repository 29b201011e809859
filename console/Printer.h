#pragma once
// The printer port "LPT1:" as a byte sink. Sinks report failures as the
// console's printer error numbers (24 device timeout, 25 device fault,
// 27 out of paper); 0 is success.
#include <string>
#include <string_view>

namespace qp {

// What a job is, for a sink that makes pages of it: the title it goes by
// (the document's name) and whether it is printed on an envelope.
struct JobInfo {
  std::string title;
  bool envelope = false;
};

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Before the first byte of a job.
  virtual void beginJob(const JobInfo& info) { (void)info; }
  // A failure returned here ends the job: the console ends it (endJob) at
  // once and the note says where what was sent is kept.
  virtual int write(std::string_view bytes) = 0;
  // The end of one print job (an envelope, the guide, a document). A sink that
  // keeps jobs apart (the spool folder) closes the job here. Returns a short
  // note for the user ("Printed to ...") or an empty string.
  virtual std::string endJob() { return {}; }
  // After endJob: the printer error the job ended with (0 none), for a sink
  // that learns of a failure only once the job is complete (a command that
  // exits with an error). The note then says where the job was kept.
  virtual int jobError() const { return 0; }
};

// Keeps everything in memory: the tests' printer.
class MemoryPrinter : public PrinterPort {
 public:
  int write(std::string_view bytes) override {
    inJob_ = true;
    if (failWith) return failWith;
    bytes_.append(bytes);
    return 0;
  }
  // A job is counted once, whoever ends it (the console at a failing write,
  // or the print job itself).
  std::string endJob() override {
    if (!inJob_) return {};
    ++jobs;
    inJob_ = false;
    return note;
  }
  const std::string& bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }
  int failWith = 0;  // set to 24, 25 or 27 to play a printer that is off
  std::string note;  // what each job's end says, as a sink that names where it went
  int jobs = 0;

 private:
  std::string bytes_;
  bool inJob_ = false;
};

}  // namespace qp
