// The document's own operations over the line table: whether it holds
// text, and emptying it.
#include <algorithm>

#include "Harness.h"

namespace qp::test {
namespace {

TEST(Document, HoldsTextLooksAtTheDocumentsLinesOnly) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::u32string>> slots;
    int lineCount;
    bool holds;
  } cases[] = {
      {"an empty line", {}, 1, false},
      {"no lines", {{1, U"x"}}, 0, false},
      {"a line of blanks", {{2, U"   "}}, 2, true},
      {"the last line", {{5, U"end"}}, 5, true},
      {"text below the last line", {{6, U"gone"}}, 5, false},
      {"a count below zero", {{1, U"x"}}, -3, false},
      {"a count past the table", {{LineSlots, U"top"}}, LineSlots + 40, true},
  };
  for (const auto& c : cases) {
    Harness h;
    for (const auto& [slot, text] : c.slots) h.p.lines.set(slot, text);
    h.p.lineCount = c.lineCount;
    EXPECT_EQ(holdsText(h.p), c.holds) << c.what;
  }
}

TEST(Document, EmptyingReachesEverySlotAndKeepsTheLengthsUnlessAsked) {
  for (const Lengths lengths : {Lengths::Kept, Lengths::Cleared}) {
    Harness h;
    h.p.leftMargin = 5;
    for (const int slot : {1, 2, 3, 200, LineSlots}) {
      h.p.lines.set(slot, U"text ");
      h.p.lineLength.set(slot, 4);
      h.p.lineEnd.set(slot, 9);
    }
    h.p.lineCount = 2;  // slots beyond the count hold text too (head-room)
    emptyDocument(h.p, lengths);
    const bool cleared = lengths == Lengths::Cleared;
    for (const int slot : {1, 2, 3, 200, LineSlots}) {
      EXPECT_TRUE(h.p.lines.at(slot).empty()) << slot;
      EXPECT_EQ(h.p.lineLength.at(slot), cleared ? 0 : 4) << slot;
      EXPECT_EQ(h.p.lineEnd.at(slot), cleared ? 5 : 9) << slot;
    }
    EXPECT_EQ(h.p.lineCount, 2) << "the count is the caller's";
  }
}

// The digest of the document as its lines hold it now, from no kept hash:
// the lines put into a table of its own, every one hashed afresh (each
// slot written since its last look).
struct DigestAfresh {
  Harness fresh;
  unsigned long long operator()(const Program& p) {
    for (int i = 0; i <= LineSlots; ++i) fresh.p.lines.set(i, Line(p.lines.at(i)));
    fresh.p.lineCount = p.lineCount;
    return documentDigest(fresh.p);
  }
};

// Keys that reach the line table through each of its ways of writing (a
// reference, set, a move, fill through a load or a restore), with the
// digest taken at every step boundary between them, as the idle look takes
// it inside any wait: each time it is the digest of the text as it stands.
TEST(Document, TheDigestFromKeptLineHashesIsTheTextsAtEveryStep) {
  const std::string longLine(6000, 'w');
  const std::vector<std::string> doc = {"first line", "second line", longLine, "fourth", "", "sixth line"};
  struct Case {
    const char* what;
    std::vector<std::string> keys;
  } cases[] = {
      {"typing over", {"a", "b", "c"}},
      {"typing in insert mode", {"<Ins>", "x", "y", "<Del>"}},
      {"Enter above the long line", {"<Down>", "<End>", "<Enter>", "z", "<Up>", "<Enter>"}},
      {"Enter splitting a line", {"<Right>", "<Right>", "<Enter>", "<Enter>"}},
      {"Backspace joining lines", {"<Down>", "<Down>", "<Down>", "<Home>", "<BS>", "<BS>"}},
      {"Del joining the long line", {"<Down>", "<End>", "<Del>", "q"}},
      {"F8 and Alt+U", {"<Down>", "<Down>", "<F8>", "<Down>", "<A-u>"}},
      {"Ctrl+K and Ctrl+U", {"<#11>", "<#11>", "<Down>", "<#21>", "<#21>"}},
      {"Alt+K and Alt+P", {"<Down>", "<Down>", "<A-k>", "<Up>", "<A-p>"}},
      {"F6 centring", {"<Down>", "<F6>", "<Down>", "<Down>", "<Down>", "<F6>"}},
      {"undo and redo",
       {"x", "<Down>", "<Enter>", "<Down>", "<F8>", "<#26>", "<#26>", "<#26>", "<#25>", "<#25>", "<#26>"}},
      {"lines taken to the end and back",
       {"<C-End>", "<Enter>", "<Enter>", "e", "<#26>", "<C-Home>", "<#11>"}},
  };
  DigestAfresh digestAfresh;
  for (const auto& c : cases) {
    Harness h;
    std::vector<std::string> differ;
    int looks = 0;
    h.probeOnF9([&] {
      ++looks;
      const unsigned long long kept = documentDigest(h.p);
      if (kept != digestAfresh(h.p)) differ.push_back(std::to_string(looks));
      // A second look with nothing changed between takes the kept hashes.
      if (documentDigest(h.p) != kept) differ.push_back(std::to_string(looks) + " again");
    });
    std::string keys = "<F9>";
    for (const auto& k : c.keys) keys += k + "<F9>";
    h.edit(doc, keys);
    EXPECT_EQ(looks, static_cast<int>(c.keys.size()) + 1) << c.what;
    EXPECT_TRUE(differ.empty()) << c.what << ": the digest differs at look " << differ.front();
    EXPECT_EQ(documentDigest(h.p), digestAfresh(h.p)) << c.what << ", at the end";
  }
}

// The same digest after a load and after a restore, which write the whole
// table, then typing.
TEST(Document, TheDigestFromKeptLineHashesFollowsALoadAndARestore) {
  DigestAfresh digestAfresh;
  Harness h;
  h.writeFile(h.drive('C') / "IN.TXT", "one\r\n" + std::string(5000, 'v') + "\r\nthree\r\n");
  std::vector<std::string> differ;
  h.probeOnF9([&] {
    if (documentDigest(h.p) != digestAfresh(h.p)) differ.push_back(h.line(1));
  });
  h.type("<F9>X<F9><Down><Enter><F9>");
  h.runFrom([&h] {
    emptyDocument(h.p);
    documentDigest(h.p);  // hashes kept of the empty table, as a run has before its first load
    h.p.fileName = U"IN.TXT";
    readNamedFile(h.p);
  });
  EXPECT_TRUE(differ.empty()) << differ.front();
  EXPECT_EQ(h.p.lines.at(3).size(), 4999u) << "Enter put the long line but one character down";

  // The copy the typing left restored over a document whose hashes were kept.
  documentClosing(h.p);
  auto copies = listRecoveryCopies(h.state);
  ASSERT_EQ(copies.size(), 1u);
  Harness again;
  again.setDocument({"kept", "hashes"});
  documentDigest(again.p);
  unsigned long long restored = 0, afresh = 1;
  again.probeOnF9([&] {
    ASSERT_TRUE(openRecoveryCopy(again.p, copies[0].path));
    restored = documentDigest(again.p);
    afresh = digestAfresh(again.p);
  });
  again.type("<F9>");
  again.edit({}, "");
  EXPECT_EQ(restored, afresh);
  EXPECT_EQ(toUtf8(again.p.lines.at(1).str()), "Xne");
}

// The line table's kept hashes: a slot's hash is taken again only when the
// slot may have changed since. A reference handed out in the key cycle
// still open may be written through after a look (the look runs inside a
// wait in the middle of a key's work, or of a trap's), so such a slot is
// hashed afresh until the cycle ends; a move carries the hash along.
TEST(LineTable, KeptHashesAreTakenAgainOnlyWhereASlotMayHaveChanged) {
  Harness h;
  Slots<Line>& t = h.p.lines;
  for (int i = 1; i <= 6; ++i) t.set(i, Line(std::u32string(static_cast<size_t>(i) * 100, U'a')));
  std::vector<size_t> hashedSizes;  // the sizes of the lines hashed by a look
  auto hashOf = [&](const Line& l) {
    hashedSizes.push_back(l.size());
    return static_cast<uint64_t>(l.size()) * 1000003 + (l.empty() ? 0 : l[l.size() - 1]);
  };
  // A look at slots 1..7: the sizes of the lines it hashed, in order of
  // size; each hash it gives is checked against the line as it is.
  std::vector<std::string> wrong;
  auto hashedIn = [&](const char* when) {
    hashedSizes.clear();
    for (int i = 1; i <= 7; ++i) {
      const Line& line = t.at(i);
      const uint64_t want =
          static_cast<uint64_t>(line.size()) * 1000003 + (line.empty() ? 0 : line[line.size() - 1]);
      if (t.hashed(i, hashOf) != want) wrong.push_back(std::string(when) + ", slot " + std::to_string(i));
    }
    std::vector<size_t> out = hashedSizes;
    std::sort(out.begin(), out.end());
    return out;
  };
  using Sizes = std::vector<size_t>;
  t.forgetTouched();
  EXPECT_EQ(hashedIn("first look"), (Sizes{0, 100, 200, 300, 400, 500, 600}));
  EXPECT_EQ(hashedIn("nothing changed"), Sizes{});

  // A reference taken, a look, then a write through it.
  Line& third = t.edit(3);
  EXPECT_EQ(hashedIn("reference taken"), Sizes{300});
  third.append(1, U'b');
  EXPECT_EQ(hashedIn("written through it"), Sizes{301});
  t.forgetTouched();
  EXPECT_EQ(hashedIn("the cycle over"), Sizes{301});
  EXPECT_EQ(hashedIn("and looked at"), Sizes{});

  // Lines shifted down by moves (as an Enter above them): the long lines
  // moved are not hashed again, the slot they left is.
  for (int i = 6; i >= 2; --i) t.move(i, i + 1);
  t.set(2, Line(U"new"));
  EXPECT_EQ(hashedIn("lines moved down"), (Sizes{3}));
  t.forgetTouched();
  EXPECT_EQ(hashedIn("the cycle of the moves over"), (Sizes{3}));
  // ... and up again, over the new line.
  for (int i = 2; i <= 6; ++i) t.move(i + 1, i);
  EXPECT_EQ(hashedIn("lines moved up"), Sizes{0});

  // A line written in the cycle then moved: the move takes it unhashed.
  t.forgetTouched();
  hashedIn("settled");
  t.edit(4).append(1, U'c');
  t.move(4, 5);
  t.move(6, 4);
  EXPECT_EQ(hashedIn("written, then moved"), (Sizes{0, 401, 600}));

  // A trap in the middle of a cycle: the cycle's slots are held, the trap
  // records (forgetTouched), a look, then the cycle goes on writing through
  // its reference.
  t.forgetTouched();
  hashedIn("settled again");
  Line& first = t.edit(1);
  t.holdTouched();
  t.forgetTouched();
  EXPECT_EQ(hashedIn("inside the trap"), Sizes{100});
  t.touchHeld();
  first.append(1, U'd');
  EXPECT_EQ(hashedIn("after the trap"), Sizes{101});
  t.releaseHeld();
  t.forgetTouched();
  EXPECT_EQ(hashedIn("the cycle over"), Sizes{101});
  EXPECT_EQ(hashedIn("settled at last"), Sizes{});
  EXPECT_TRUE(wrong.empty()) << wrong.front();
}

}  // namespace
}  // namespace qp::test
