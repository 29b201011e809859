#pragma once
// Where "LPT1:" goes on this machine, chosen by QUILPEN_PRINTER:
//   unset or empty   the spool folder: one raw .prn per job, rendered to a
//                    .pdf beside it when the job ends, by quilpen-pdf run as
//                    a process of its own (so that the editor itself needs
//                    none of the PDF libraries)
//   cups, cups:NAME  as the spool folder, and quilpen-pdf then submits the
//                    PDF to CUPS (the default destination, or NAME)
//   /a/path          raw bytes appended to that file or device
//   |command         raw bytes piped to the command (for example |lp -o raw)
// A printer that fails never loses a job: it is kept in the spool folder
// instead, and the job ends with the printer error and a note that says
// what failed and where the job is (two lines, split at '\n'). A path that
// cannot be opened and a command that cannot be started fail at the job's
// first write; anything else that goes wrong fails the job when it ends.
// Nothing waits for ever on a printer: a command, a pipe or a device that
// takes nothing for 10 s (a pipe that nobody reads) has failed.
#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "console/Printer.h"

namespace qp {

// $XDG_DATA_HOME/quilpen/printer, else ~/.local/share/quilpen/printer.
std::filesystem::path defaultSpoolFolder();

// A path for showing to the user, with the home folder as "~".
std::string displayPath(const std::filesystem::path& path);

// The PDF renderer: quilpen-pdf in this program's own folder when it is
// there, else the bare name, for the search of PATH.
std::string defaultPdfRenderer();

class SpoolPrinter : public PrinterPort {
 public:
  explicit SpoolPrinter(std::filesystem::path folder);
  ~SpoolPrinter() override;
  void beginJob(const JobInfo& info) override { info_ = info; }
  int write(std::string_view bytes) override;
  std::string endJob() override;
  int jobError() const override { return jobError_; }

  // Set for CUPS: the destination's name, or "" for the default one. The
  // renderer submits each PDF it makes; a job CUPS took is not kept here,
  // one it did not take is a failed job.
  std::optional<std::string> cups;

  // What the last endJob kept: the .pdf, or the .prn when no PDF was made.
  const std::filesystem::path& lastKept() const { return lastKept_; }
  const std::filesystem::path& folder() const { return folder_; }

  // The program run as `renderer JOB.prn JOB.pdf` when a job ends (a path,
  // or a name to find on PATH); empty for defaultPdfRenderer().
  std::string renderer;
  // How long it may take (milliseconds) before it is stopped.
  int renderTimeoutMs = 10000;

 private:
  int open();
  std::filesystem::path folder_;
  std::filesystem::path prn_, lastKept_;
  int fd_ = -1;
  JobInfo info_;
  int jobError_ = 0;
};

class FilePrinter : public PrinterPort {
 public:
  FilePrinter(std::filesystem::path path, std::filesystem::path spoolFolder);
  ~FilePrinter() override;
  void beginJob(const JobInfo& info) override { spool_.beginJob(info); }
  int write(std::string_view bytes) override;
  std::string endJob() override;
  int jobError() const override { return jobError_; }

  // A pipe or a device (anything but a plain file): how long it may go
  // without taking a byte, and how long a pipe may wait for a reader at
  // the job's start (milliseconds), as a printer command is given.
  int stallTimeoutMs = 10000;

 private:
  int open();
  std::filesystem::path path_;
  SpoolPrinter spool_;
  std::string job_;
  std::string failure_;  // why the device failed during this job
  int fd_ = -1;
  bool plainFile_ = true;  // else written without blocking, within stallTimeoutMs
  // A pipe whose reader is missing or stopped fails the job at its end, as
  // a command does: what comes meanwhile is gathered, so the job is kept whole.
  int lateError_ = 0;
  int jobError_ = 0;
};

class CommandPrinter : public PrinterPort {
 public:
  CommandPrinter(std::string command, std::filesystem::path spoolFolder);
  ~CommandPrinter() override;
  void beginJob(const JobInfo& info) override { spool_.beginJob(info); }
  int write(std::string_view bytes) override;
  std::string endJob() override;
  int jobError() const override { return jobError_; }

  // How long the command may go without reading while the job is sent, and
  // how long it may take to end after the job's last byte (milliseconds).
  int finishTimeoutMs = 10000;

 private:
  bool start();
  void send(std::string_view bytes);
  bool waitForEnd(int ms);  // true when the command has ended (and was reaped)
  void stop();
  std::string ending();  // why the ended command failed, "" when it did not
  std::string command_;
  SpoolPrinter spool_;
  std::string job_;
  std::string failure_;
  pid_t child_ = -1;
  int pidfd_ = -1;
  int pipe_ = -1;     // the job goes in here
  int readEnd_ = -1;  // our own hold on the pipe: what is left in it was never read
  int status_ = 0;    // how it ended, once reaped
  bool reaped_ = false;
  std::FILE* output_ = nullptr;  // the command's standard output
  std::FILE* errors_ = nullptr;  // and its standard error
  int jobError_ = 0;
};

// The printer QUILPEN_PRINTER names (see above).
std::unique_ptr<PrinterPort> openPrinterFromEnvironment();
// The same for a given setting (nullptr or "" for the spool) and folder.
std::unique_ptr<PrinterPort> openPrinter(const char* setting, const std::filesystem::path& spoolFolder);

}  // namespace qp
