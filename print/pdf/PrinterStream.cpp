// The ESC/P interpreter: the codes our printer stream uses and the common
// rest of the command set, with every other escape skipped with its
// parameters so that the bytes after it are not taken for text.
#include "print/pdf/PrinterStream.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace qp::pdf {

namespace {

// Bytes are pulled from a ByteSource and turned at once into changes of head position, style or
// paper, or into cells of the page being built. run() drives step(), which prints a character,
// obeys a control code or passes on to escape(), and all of them share the same position, margin
// and style fields. A page leaves through emitPage() when a feed passes the end of the form, at a
// form feed, or at the end of the bytes. A limit or a refusing sink only sets a flag, which run()
// tests between steps.
constexpr int LineWidth = 8 * AcrossPerInch;  // the printable line
constexpr int SixthInch = DownPerInch / 6;
constexpr int FormLength = 11 * DownPerInch;

class Interpreter {
 public:
  Interpreter(ByteSource& in, const Limits& limits, const std::function<bool(Page&)>& sink)
      : source_(in), limits_(limits), sink_(sink) {
    reset();
  }

  StreamEnd run() {
    while (!out_.truncated && !stopped_ && more()) step(next());
    // A page cut short by a character limit is still handed over here if the page limit allows it.
    if (!stopped_ && !current_.cells.empty()) emitPage();
    return std::move(out_);
  }

 private:
  // ---- state -----------------------------------------------------------
  void reset() {
    // The head position and the cells already gathered are left alone, so ESC @ does not move the
    // paper or the head.
    pitch_ = 36;
    condensed_ = false;
    doubleWidth_ = false;
    lineDouble_ = false;
    italic_ = bold_ = doubleStrike_ = underline_ = false;
    lineSpacing_ = SixthInch;
    formLength_ = FormLength;
    leftMargin_ = 0;
    rightMargin_ = LineWidth;
    tabs_.clear();
  }

  int cellWidth() const {
    int w = pitch_;
    // Condensing changes nothing at 15 cpi. Condensed pica in double width is 42 units, so a line
    // of 2880 holds 68 such cells.
    if (condensed_) {
      if (pitch_ == 36) w = 21;       // 17.14 cpi
      else if (pitch_ == 30) w = 18;  // 20 cpi
    }
    if (doubleWidth_ || lineDouble_) w *= 2;
    return w;
  }

  // ---- input -------------------------------------------------------------
  bool more() {
    // A piece is let go only once it is used up, so it must stay valid until the next read(). An
    // empty piece sets ended_, and the source is not asked again.
    while (pos_ >= in_.size()) {
      if (ended_) return false;
      in_ = source_.read();
      pos_ = 0;
      if (in_.empty()) ended_ = true;
    }
    return true;
  }
  // Needs a true more() just before it. The cast keeps codes from 128 up positive where char is
  // signed.
  uint8_t next() { return static_cast<uint8_t>(in_[pos_++]); }
  // A parameter byte; a stream that ends inside a command gives zeros.
  uint8_t param() { return more() ? next() : 0; }
  void skip(size_t n) {
    while (n > 0 && more()) {
      size_t step = std::min(n, in_.size() - pos_);
      pos_ += step;
      n -= step;
    }
  }
  void skipUntilNul(size_t most) {
    for (size_t i = 0; i < most && more(); ++i)
      if (next() == 0) return;
  }

  // ---- paper movement ----------------------------------------------------
  void stopAt(std::string why) {
    out_.truncated = true;
    out_.limit = std::move(why);
  }
  void emitPage() {
    if (out_.pages >= limits_.maxPages) {
      stopAt("more than " + std::to_string(limits_.maxPages) + " pages");
      return;
    }
    ++out_.pages;
    if (!sink_(current_)) stopped_ = true;
    // The sink may have moved the cells away; clear() makes the vector fit for the next page
    // either way.
    current_.cells.clear();
  }
  void formFeed() {
    emitPage();
    y_ = 0;
    x_ = leftMargin_;
    lineDouble_ = false;
  }
  void advance(int down) {
    y_ += down;
    if (y_ >= formLength_) {
      // Past the bottom of the form: continuous paper goes on to the next page.
      emitPage();
      // The overshoot carries over: from 11700, a feed of 180 on a form of 11880 lands at 0. The
      // min covers a feed longer than the form, so one feed ejects at most one page.
      y_ = std::min(y_ - formLength_, formLength_ - 1);
    }
  }
  void lineFeed() {
    advance(lineSpacing_);
    x_ = leftMargin_;
    lineDouble_ = false;
  }

  // ---- characters --------------------------------------------------------
  void print(uint8_t ch) {
    int w = cellWidth();
    // At 10 cpi the 80th cell ends exactly at 2880 and stays; the 81st wraps. The left margin test
    // lets a cell wider than the room between the margins print without feeding a line first.
    if (x_ + w > rightMargin_ && x_ > leftMargin_) lineFeed();
    if (totalCells_ >= limits_.maxCells) {
      stopAt("more than " + std::to_string(limits_.maxCells) + " characters");
      return;
    }
    if (current_.cells.size() >= limits_.maxCellsPerPage) {
      // out_.pages counts ejected pages only, hence the 1 added for the page in hand.
      stopAt("more than " + std::to_string(limits_.maxCellsPerPage) + " characters on page " +
             std::to_string(out_.pages + 1));
      return;
    }
    Cell c;
    c.x = x_;
    c.y = y_;
    c.width = w;
    c.height = lineSpacing_;
    c.ch = ch;
    c.italic = italic_;
    c.bold = bold_ || doubleStrike_;
    c.underline = underline_;
    c.doubleWidth = doubleWidth_ || lineDouble_;
    current_.cells.push_back(c);
    ++totalCells_;
    x_ += w;
  }

  void tab() {
    int w = cellWidth();
    // The stops are stored in rising order, so the first one beyond x_ is the nearest.
    for (int stop : tabs_) {
      if (stop > x_) {
        x_ = std::min(stop, rightMargin_);
        return;
      }
    }
    if (!tabs_.empty()) return;
    // No stops set: every eight characters from the left margin.
    int step = 8 * w;
    // With cells of 36 a step is 288, so from 324 the head goes to 576.
    int next = leftMargin_ + ((x_ - leftMargin_) / step + 1) * step;
    if (next < rightMargin_) x_ = next;
  }

  void step(uint8_t b) {
    if (b >= 32 && b != 127) return print(b);
    switch (b) {
      case 8: x_ = std::max(leftMargin_, x_ - cellWidth()); break;
      case 9: tab(); break;
      case 10:
      case 11: lineFeed(); break;
      case 12: formFeed(); break;
      case 13: x_ = leftMargin_; break;
      case 14: lineDouble_ = true; break;
      case 15: condensed_ = true; break;
      case 18: condensed_ = false; break;
      case 20: lineDouble_ = false; break;
      case 27: escape(); break;
      default: break;  // NUL, BEL, DC1, DC3, CAN, DEL and the rest: nothing on paper
    }
  }

  static bool on(uint8_t n) { return (n & 1) != 0; }  // n is 0/1 or '0'/'1'

  void escape() {
    if (!more()) return;
    uint8_t c = next();
    switch (c) {
      case '@': reset(); break;
      case '0': lineSpacing_ = DownPerInch / 8; break;
      case '1': lineSpacing_ = DownPerInch * 7 / 72; break;
      case '2': lineSpacing_ = SixthInch; break;
      // The next three count in 1/216, 1/72 and 1/360 inch: ESC 3 with 24 gives 120, a ninth of an
      // inch.
      case '3': lineSpacing_ = 5 * param(); break;
      case 'A': lineSpacing_ = 15 * param(); break;
      case '+': lineSpacing_ = 3 * param(); break;
      case 'J': advance(5 * param()); break;
      case 'C': {
        uint8_t n = param();
        if (n == 0) {
          uint8_t inches = param();
          if (inches) formLength_ = inches * DownPerInch;
        } else {
          // Uses the spacing in force now, and later spacing changes do not alter it: 66 lines at
          // 180 make 11880.
          formLength_ = n * lineSpacing_;
        }
        // The spacing can be 0, and with a form of length 0 every feed would eject a page.
        if (formLength_ <= 0) formLength_ = FormLength;
        break;
      }
      case 'P': pitch_ = 36; break;
      case 'M': pitch_ = 30; break;
      case 'g': pitch_ = 24; break;
      case 15: condensed_ = true; break;
      case 14: lineDouble_ = true; break;
      case 'W': doubleWidth_ = on(param()); break;
      case '4': italic_ = true; break;
      case '5': italic_ = false; break;
      case 'E': bold_ = true; break;
      case 'F': bold_ = false; break;
      case 'G': doubleStrike_ = true; break;
      case 'H': doubleStrike_ = false; break;
      case '-': underline_ = on(param()); break;
      case '!': {
        // One byte replaces the pitch and all these styles together: 40 is 8 + 32, so bold and
        // double width go on and the others off.
        uint8_t n = param();
        pitch_ = (n & 1) ? 30 : 36;
        condensed_ = (n & 4) != 0;
        bold_ = (n & 8) != 0;
        doubleStrike_ = (n & 16) != 0;
        doubleWidth_ = (n & 32) != 0;
        italic_ = (n & 64) != 0;
        underline_ = (n & 128) != 0;
        break;
      }
      case 'l': {
        // Columns become units at the present cell width, so a later change of pitch leaves the
        // margin in place.
        int l = param() * cellWidth();
        if (l < rightMargin_) leftMargin_ = l;
        break;
      }
      case 'Q': {
        int r = param() * cellWidth();
        rightMargin_ = r > leftMargin_ && r <= LineWidth ? r : LineWidth;
        break;
      }
      case '$': {  // absolute position in 1/60 inch from the left margin
        // The low byte must be read first; two param() calls in one sum would have no fixed order.
        int n = param();
        n += 256 * param();
        int x = leftMargin_ + 6 * n;
        if (x < rightMargin_) x_ = x;
        break;
      }
      case '\\': {  // relative position in 1/120 inch
        int n = param();
        n += 256 * param();
        // The two bytes are a signed number: 136 and 255 make 65416, which becomes -120, one inch
        // to the left.
        if (n >= 32768) n -= 65536;
        int x = x_ + 3 * n;
        if (x >= leftMargin_ && x < rightMargin_) x_ = x;
        break;
      }
      case 'D': {
        tabs_.clear();
        int w = cellWidth();
        uint8_t prev = 0;
        for (int i = 0; i < 32 && more(); ++i) {
          uint8_t n = next();
          if (n == 0 || n <= prev) break;  // the list ends at NUL or when it stops rising
          tabs_.push_back(leftMargin_ + n * w);
          prev = n;
        }
        break;
      }
      case 'B': skipUntilNul(17); break;  // vertical tabs: VT feeds one line here
      case 'b':
        skip(1);
        skipUntilNul(17);
        break;
      case 'K':
      case 'L':
      case 'Y':
      case 'Z': {  // bit images: n1 + 256 n2 columns of one byte
        size_t n = param();
        n += 256 * static_cast<size_t>(param());
        skip(n);
        break;
      }
      case '*': {
        uint8_t m = param();
        size_t n = param();
        n += 256 * static_cast<size_t>(param());
        // With m 33 and 100 columns, 300 data bytes are skipped.
        size_t perColumn = m >= 32 && m < 64 ? 3 : m >= 64 ? 6 : 1;
        skip(n * perColumn);
        break;
      }
      case '^': {
        param();
        size_t n = param();
        n += 256 * static_cast<size_t>(param());
        skip(2 * n);
        break;
      }
      case '(': {  // ESC ( c nL nH data
        param();
        size_t n = param();
        n += 256 * static_cast<size_t>(param());
        skip(n);
        break;
      }
      case '&': {  // user characters: ESC & NUL n m, then per character a0 a1 a2 and a1 columns
        param();
        // Held as int because a uint8_t counter would wrap at 255 and never pass a last code of
        // 255.
        int first = param(), last = param();
        for (int ch = first; ch <= last && more(); ++ch) {
          param();
          size_t cols = param();
          param();
          skip(cols * 3);
        }
        break;
      }
      case ':': skip(3); break;
      case '?':
      case 'e':
      case 'f':
      case 'c': skip(2); break;
      // One parameter byte, nothing on paper that we draw.
      case 'N':
      case 'p':
      case 'w':
      case 'x':
      case 'k':
      case 't':
      case 'R':
      case 'U':
      case 's':
      case 'S':
      case 'a':
      case ' ':
      case '/':
      case 'I':
      case '%':
      case 'm':
      case 'i':
      case 'r':
      case 'j': skip(1); break;
      default: break;  // ESC 6, 7, 8, 9, O, T, <, and codes no printer knows: the command byte only
    }
  }

  ByteSource& source_;
  std::string_view in_;
  size_t pos_ = 0;
  bool ended_ = false;
  Limits limits_;
  // Held by reference, so the caller's function must outlive the interpreter.
  const std::function<bool(Page&)>& sink_;
  bool stopped_ = false;
  StreamEnd out_;
  Page current_;
  size_t totalCells_ = 0;

  int x_ = 0, y_ = 0;
  int pitch_ = 36;
  // lineDouble_ ends with the line, while doubleWidth_ lasts until a command changes it.
  bool condensed_ = false, doubleWidth_ = false, lineDouble_ = false;
  bool italic_ = false, bold_ = false, doubleStrike_ = false, underline_ = false;
  int lineSpacing_ = SixthInch;
  int formLength_ = FormLength;
  int leftMargin_ = 0, rightMargin_ = LineWidth;
  std::vector<int> tabs_;
};

}  // namespace

StreamEnd interpretStream(ByteSource& in, const Limits& limits, const std::function<bool(Page&)>& page) {
  return Interpreter(in, limits, page).run();
}

PrintedPages interpret(std::string_view bytes, const Limits& limits) {
  struct Whole : ByteSource {
    std::string_view bytes;
    // The first call gives everything and leaves an empty view, so the second call reports the
    // end.
    std::string_view read() override { return std::exchange(bytes, {}); }
  } whole;
  whole.bytes = bytes;
  PrintedPages out;
  // This sink never refuses a page, so only a limit can end the run early.
  StreamEnd end = interpretStream(whole, limits, [&](Page& page) {
    out.pages.push_back(std::move(page));
    return true;
  });
  out.truncated = end.truncated;
  out.limit = end.limit;
  return out;
}

}  // namespace qp::pdf
