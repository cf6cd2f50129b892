/*
 * Checks how an item file is cut into text and number items, by writing small files into a
 * temporary directory and reading them back. The syntax tests are tables of expected reads that
 * one helper replays in order on a single open file, so each read starts where the one before it
 * stopped and a wrong cut shows in the reads after it. The remaining tests drive the item file
 * directly, for long items, for separate reading places, and for the order of calls: a read needs
 * a successful open first, and a second open needs a close.
 */
#include "files/item_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/open_files.h"
#include "support/shown_bytes.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::shown;
using test::TempDir;

// The number items below that lean on blanks inside a number, or on the overflow check, need
// the full number syntax behind textToNumber.

// One read of an item file and what it must give.
struct Read {
  // Chooses the call, readNumber or readText, and with it which of the two values below is
  // compared; the other one is ignored.
  bool asNumber = false;
  Text text;
  Real number = 0;
  // A failing read is still compared by value as well, so it must give an empty text or 0 along
  // with its failure.
  Failure failure = Failure::none;
};
// These four helpers fill Read by position, so a change in the order of its fields has to be made
// here too.
Read text(Text expected) { return {false, std::move(expected), 0, Failure::none}; }
Read number(Real expected) { return {true, "", expected, Failure::none}; }
Read textFails(Failure why) { return {false, "", 0, why}; }
Read numberFails(Failure why) { return {true, "", 0, why}; }
const Read kTextAtEnd = textFails(Failure::inputPastEndOfFile);
const Read kNumberAtEnd = numberFails(Failure::inputPastEndOfFile);

// A failed ASSERT leaves only this function, not the test that called it: a table goes on with its
// next case.
void expectReads(const std::string& content, const std::vector<Read>& reads) {
  TempDir dir;
  dir.write("items.dat", content);
  OpenFiles files;
  ItemFile items(files);
  ASSERT_EQ(Failure::none, items.open(dir.file("items.dat")));
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const Read& read = reads[i];
    const std::string where = "file \"" + shown(content) + "\", read " + std::to_string(i + 1);
    if (read.asNumber) {
      const Outcome<Real> got = items.readNumber();
      EXPECT_EQ(codeOf(read.failure), codeOf(got.failure)) << where;
      // Exact equality is enough because the expected numbers, such as -3.5, .25 and 1000, have
      // exact binary forms.
      EXPECT_EQ(read.number, got.value) << where;
    } else {
      const Outcome<Text> got = items.readText();
      EXPECT_EQ(codeOf(read.failure), codeOf(got.failure)) << where;
      EXPECT_EQ(shown(read.text), shown(got.value)) << where;
    }
  }
}

struct ItemCase {
  const char* note;
  std::string content;
  // The list may stop before the end of the file, as in "unquoted glyph"; the end is checked only
  // where an AtEnd read is listed.
  std::vector<Read> reads;
};

TEST(ItemReading, FollowsTheItemSyntax) {
  // An item ended by a blank also takes the one comma or line end behind the blanks. In "7 \n\n8"
  // the space ends 7 and the first line feed goes with it, the second ends an empty item that
  // reads as 0, and 8 follows. In "1 000" no separator follows the space, so 000 is the next item.
  const ItemCase kCases[] = {
      // the lines of an object table
      {"example line",
       "Wall, 8 ,0,\"##\"",
       {text("Wall"), number(8), number(0), text("##"), kTextAtEnd}},
      {"quoted texts keep commas and blanks",
       "\"wall, big\", 7 , 4 ,\"  \"",
       {text("wall, big"), number(7), number(4), text("  "), kTextAtEnd}},
      {"unquoted glyph", "wall,7,4, ##", {text("wall"), number(7), number(4), text("##")}},
      {"records across lines",
       "Wall,8,0,\"##\"\r\nRock, 6 ,0,\"()\"\r\n",
       {text("Wall"), number(8), number(0), text("##"), text("Rock"), number(6), number(0),
        text("()"), kTextAtEnd, kTextAtEnd}},
      // ends of the file
      {"a final line end ends the last item", "1\r\n", {number(1), kNumberAtEnd}},
      {"an empty last line is one more item", "x\r\n\r\n", {text("x"), text(""), kTextAtEnd}},
      {"an empty last line as a number", "5\r\n\r\n", {number(5), number(0), kNumberAtEnd}},
      {"the end of the file ends an item", "abc", {text("abc"), kTextAtEnd}},
      {"an open quote runs to the end", "\"ab, c", {text("ab, c"), kTextAtEnd}},
      {"empty file", "", {kTextAtEnd, kNumberAtEnd}},
      {"only spaces", "    ", {kNumberAtEnd}},
      {"Ctrl-Z ends the file", "a,b\x1a,c\r\n", {text("a"), text("b"), kTextAtEnd, kTextAtEnd}},
      {"Ctrl-Z inside quotes", "\"ab\x1a\"cd\"", {text("ab"), kTextAtEnd}},
      // The mark in the first of two reads of 16 KiB: what the second would read is no item.
      {"Ctrl-Z ends a file longer than one read",
       "a,b\x1a" + std::string(20 * 1000, 'c') + ",d",
       {text("a"), text("b"), kTextAtEnd, kTextAtEnd}},
      // text items
      {"blanks around unquoted text", "   \t x  y  ,z", {text("x  y"), text("z")}},
      {"trailing tab stays", "a\t,b", {text("a\t"), text("b")}},
      {"a line feed alone ends an item",
       "ab\ncd\n,e",
       {text("ab"), text("cd"), text(""), text("e")}},
      {"an empty LF line is one item", "x\n\ny", {text("x"), text(""), text("y")}},
      {"LF after a quote is the one line end", "\"a\"\n\nb", {text("a"), text(""), text("b")}},
      {"line ends inside quotes are kept", "\"a,\r\nb\"  \r\nc", {text("a,\r\nb"), text("c")}},
      {"a line feed inside quotes is kept", "\"a\nb\"\nc", {text("a\nb"), text("c")}},
      {"a character after the quote is the next item",
       "\"ab\"cd,e",
       {text("ab"), text("cd"), text("e")}},
      {"one separator only after a quote", "\"ab\" ,,e", {text("ab"), text(""), text("e")}},
      {"empty items between commas", ",x,,", {text(""), text("x"), text(""), kTextAtEnd}},
      {"a carriage return alone ends an item", "a\rb", {text("a"), text("b")}},
      {"a number read as a text", " 8 ,x", {text("8"), text("x")}},
      // number items
      {"characters after the number are ignored", "12abc,3", {number(12), number(3)}},
      {"a space ends a number", "1 000", {number(1), number(0), kNumberAtEnd}},
      {"one comma is taken after a space", "7  ,8", {number(7), number(8)}},
      {"one line end is taken after a space", "7 \r\n8", {number(7), number(8)}},
      {"one LF is taken after a space", "7 \n\n8", {number(7), number(0), number(8)}},
      {"mixed line ends",
       "1\r\n2\n3\r4\n",
       {number(1), number(2), number(3), number(4), kNumberAtEnd}},
      {"no digits gives 0", "abc,-,.", {number(0), number(0), number(0), kNumberAtEnd}},
      {"signs, points and exponents", "-3.5,.25,1E3", {number(-3.5f), number(.25f), number(1000)}},
  };
  for (const auto& c : kCases) {
    // Adds the case's note to failures reported inside expectReads, whose own message gives just
    // the content and the read's position.
    SCOPED_TRACE(c.note);
    expectReads(c.content, c.reads);
  }
}

TEST(ItemReading, NumberItemsUseTheNumberSyntax) {
  // A line feed alone ends a number as CR LF does: the digits of two lines never join.
  expectReads("528\n0\n874\n", {number(528), number(0), number(874), kNumberAtEnd});
  // A tab does not end a number as a space does: it is passed over and the digits around it join
  // to 12.
  expectReads("1\t2,3", {number(12), number(3)});
  // The item that overflows is used up; the next read goes on behind it.
  expectReads("1E39,5", {numberFails(Failure::overflow), number(5)});
}

TEST(ItemReading, TakesLongItemsWhole) {
  const std::string longText(300, 'q');
  expectReads(longText + "," + longText, {text(longText), text(longText)});
  // Several chunks long, with a line end split between two chunks.
  const std::string chunks(64 * 1024 - 1, 'w');
  const std::string huge(3 * 1024 * 1024 + 7, 'z');
  TempDir dir;
  // The 65535 letters put the CR at the end of the first 64 KiB and its LF at the start of the
  // next. Were the two taken as separate line ends, the second read would give an empty text
  // instead of 3145735 characters. The long item comes once without and once with quotes, to cover
  // both ways an item ends.
  dir.write("long.dat", chunks + "\r\n" + huge + "\r\n\"" + huge + "\"");
  OpenFiles files;
  ItemFile items(files);
  ASSERT_EQ(Failure::none, items.open(dir.file("long.dat")));
  const Outcome<Text> first = items.readText();
  EXPECT_EQ(chunks.size(), first.value.size());
  EXPECT_EQ(huge.size(), items.readText().value.size());
  EXPECT_EQ(huge.size(), items.readText().value.size());
  EXPECT_EQ(Failure::inputPastEndOfFile, items.readText().failure);
}

TEST(ItemReading, FilesKeepTheirOwnPlace) {
  TempDir dir;
  dir.write("a.dat", "a1,a2");
  dir.write("b.dat", "b1,b2");
  OpenFiles files;
  ItemFile a(files);
  ItemFile b(files);
  ASSERT_EQ(Failure::none, a.open(dir.file("a.dat")));
  ASSERT_EQ(Failure::none, b.open(dir.file("b.dat")));
  // The read of b falls between two reads of a and must not move a's place.
  EXPECT_EQ("a1", a.readText().value);
  EXPECT_EQ("b1", b.readText().value);
  EXPECT_EQ("a2", a.readText().value);
  // Closing and opening again starts at the front.
  files.closeAll();
  // Opening succeeds here only because closeAll closed b; the place after "b1" is forgotten, so
  // "b1" comes again rather than "b2".
  ASSERT_EQ(Failure::none, b.open(dir.file("b.dat")));
  EXPECT_EQ("b1", b.readText().value);
}

// A file that is not open reads nothing; one open stays as it was when opened again.
TEST(ItemFiles, RefuseMisuse) {
  TempDir dir;
  dir.write("a.dat", "1,2");
  OpenFiles files;
  ItemFile items(files);
  // An empty name is refused as a bad name or number, not looked up and reported as a missing
  // file.
  EXPECT_EQ(Failure::badFileNameOrNumber, items.open(""));
  EXPECT_EQ(Failure::badFileNameOrNumber, items.readText().failure);
  EXPECT_EQ(Failure::badFileNameOrNumber, items.readNumber().failure);
  // A failed open leaves the holder closed, so the same object can open another file next.
  EXPECT_EQ(Failure::fileNotFound, items.open(dir.file("missing.dat")));
  ASSERT_EQ(Failure::none, items.open(dir.file("a.dat")));
  EXPECT_EQ(Failure::fileAlreadyOpen, items.open(dir.file("a.dat")));
  // Still the first item: the refused second open neither closed the file nor moved its place.
  EXPECT_EQ(1, items.readNumber().value);
  items.close();
  // Closing a file already closed does nothing.
  items.close();
  // The item 2 was never read, yet the closed file refuses with the code of a file not open, not
  // with the end of the file.
  EXPECT_EQ(Failure::badFileNameOrNumber, items.readText().failure);
  EXPECT_EQ("1,2", dir.read("a.dat"));
}

}  // namespace
}  // namespace qv
