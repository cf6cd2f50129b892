/*
 * Drives numbered file channels against files in temporary directories: item files read as
 * separated texts and numbers, byte files read and written at positions counted from 1, and
 * replacement files that take a name when put in place. Item cases are tables of expected reads
 * that one helper replays on channel 1, so a read starts where the one before it stopped. Cases
 * about permission bits, descriptor limits and leases run in a child process that hands its
 * findings back as text, where empty text means success. Lock cases hold the file through a second
 * descriptor. Injected disk errors come from a file system object given to the channels, declared
 * before them so that it is destroyed after them.
 */
#include "files/file_channels.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/number_syntax.h"
#include "fault/directory_snapshot.h"
#include "files/change_guard.h"
#include "files/reading_guard.h"
#include "support/child_process.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::FaultyFileSystem;
using test::inChildProcess;
using test::kAsCaller;
using test::kAsNobody;
using test::TempDir;
namespace fs = std::filesystem;

// The number items below that lean on blanks inside a number, or on the overflow check, need
// the full number syntax behind textToNumber.

// One read of an item file and what it must give.
struct Read {
  // Selects both the call and the value compared: true reads with readNumberItem and checks
  // `number`, false reads with readTextItem and checks `text`. The other value is not looked at.
  bool asNumber = false;
  Text text;
  Real number = 0;
  // The value is compared even when a failure is expected, so the empty text or 0 that goes with a
  // failure is part of the expectation.
  Failure failure = Failure::none;
};
// This and the next three functions fill Read by position, so a change in the order of its fields
// has to be made here as well.
Read text(Text expected) { return {false, std::move(expected), 0, Failure::none}; }
Read number(Real expected) { return {true, "", expected, Failure::none}; }
// A failed read must give an empty text, not the part of an item it may have seen.
Read textFails(Failure why) { return {false, "", 0, why}; }
Read numberFails(Failure why) { return {true, "", 0, why}; }
// The end of the file needs two constants because the expectation also decides which read is made.
const Read kTextAtEnd = textFails(Failure::inputPastEndOfFile);
const Read kNumberAtEnd = numberFails(Failure::inputPastEndOfFile);

// Escapes control bytes so that a failing case shows what the file held.
std::string shown(const std::string& bytes) {
  std::string out;
  for (const char byte : bytes) {
    // Where char is signed, a byte from 128 up is negative and would pass the test for control
    // bytes below; the cast keeps it out.
    const auto c = static_cast<unsigned char>(byte);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 32) {
      out += "\\x" + std::to_string(c);
    } else {
      out += byte;
    }
  }
  return out;
}

// Writes the content to a fresh file, opens it as channel 1 and makes the reads in order. All
// reads share the channel, so an item that takes one separator too many or too few shifts the
// reads behind it; the first mismatch reported is the one to look at.
void expectReads(const std::string& content, const std::vector<Read>& reads) {
  TempDir dir;
  dir.write("items.dat", content);
  FileChannels files;
  // A fatal check returns from this helper alone, so a table test that calls it still goes on to
  // its next case.
  ASSERT_EQ(Failure::none, files.openItemFile(dir.file("items.dat"), 1));
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const Read& read = reads[i];
    const std::string where = "file \"" + shown(content) + "\", read " + std::to_string(i + 1);
    if (read.asNumber) {
      const Outcome<Real> got = files.readNumberItem(1);
      EXPECT_EQ(codeOf(read.failure), codeOf(got.failure)) << where;
      // Exact comparison works because the numbers in the tables are whole or binary fractions
      // such as -3.5 and .25, which a floating-point value holds without rounding.
      EXPECT_EQ(read.number, got.value) << where;
    } else {
      const Outcome<Text> got = files.readTextItem(1);
      EXPECT_EQ(codeOf(read.failure), codeOf(got.failure)) << where;
      // Both sides are escaped before the comparison, so a difference in line ends is readable in
      // the message.
      EXPECT_EQ(shown(read.text), shown(got.value)) << where;
    }
  }
}

// The note names the case in the trace of a failure; content is the whole file, and reads are made
// one after the other on it.
struct ItemCase {
  const char* note;
  std::string content;
  std::vector<Read> reads;
};

// Pins how items are cut. After a number or a closing quote, blanks and then a single separator
// are taken: "7  ,8" gives 7 and 8, while "7 \n\n8" gives 7, 0 and 8, since the second line feed
// ends an empty item. A separator at the very end opens no further item, so ",x,," holds three
// items and the fourth read is past the end.
TEST(ItemReading, FollowsTheItemSyntax) {
  // The same content can give different items depending on the kind of read. An unquoted text
  // keeps its inner blanks, as in "x  y", but a number ends at a space, so "1 000" is 1 and then
  // 0. An empty item is "" as a text and 0 as a number.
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
    // The checks sit in one helper, so their own line would be the same for each case; the trace
    // tells which case failed.
    SCOPED_TRACE(c.note);
    expectReads(c.content, c.reads);
  }
}

TEST(ItemReading, NumberItemsUseTheNumberSyntax) {
  // A line feed alone ends a number as CR LF does: the digits of two lines never join.
  expectReads("528\n0\n874\n", {number(528), number(0), number(874), kNumberAtEnd});
  // A tab inside a number is skipped, so the digits on both sides join to 12, whereas a space
  // would end the number after the 1.
  expectReads("1\t2,3", {number(12), number(3)});
  // The item that overflows is used up; the next read goes on behind it.
  expectReads("1E39,5", {numberFails(Failure::overflow), number(5)});
}

// An item has to come back complete whatever its length, quoted or not, even when it spans several
// reads of the file.
TEST(ItemReading, TakesLongItemsWhole) {
  const std::string longText(300, 'q');
  expectReads(longText + "," + longText, {text(longText), text(longText)});
  // Several chunks long, with a line end split between two chunks.
  const std::string chunks(64 * 1024 - 1, 'w');
  // The 7 extra bytes keep the end of this item off a 64 KiB boundary, so its line end falls
  // inside a chunk.
  const std::string huge(3 * 1024 * 1024 + 7, 'z');
  TempDir dir;
  // The first text is 65535 bytes long, so its CR is the last byte of the first 64 KiB and the LF
  // is the first byte behind it. The long text then appears once bare and once in quotes, which
  // takes both ways of reading an item across chunk borders.
  dir.write("long.dat", chunks + "\r\n" + huge + "\r\n\"" + huge + "\"");
  FileChannels files;
  ASSERT_EQ(Failure::none, files.openItemFile(dir.file("long.dat"), 1));
  const Outcome<Text> first = files.readTextItem(1);
  // Sizes are compared so that a failure does not print megabytes.
  EXPECT_EQ(chunks.size(), first.value.size());
  // Were the split CR LF counted as two line ends, this read would find an empty item and give
  // size 0.
  EXPECT_EQ(huge.size(), files.readTextItem(1).value.size());
  EXPECT_EQ(huge.size(), files.readTextItem(1).value.size());
  EXPECT_EQ(Failure::inputPastEndOfFile, files.readTextItem(1).failure);
}

// Reads alternate between two channels, so a read place or buffer shared by them would show as an
// item from the wrong file or a skipped one.
TEST(ItemReading, ChannelsKeepTheirOwnPlace) {
  TempDir dir;
  dir.write("a.dat", "a1,a2");
  dir.write("b.dat", "b1,b2");
  FileChannels files;
  ASSERT_EQ(Failure::none, files.openItemFile(dir.file("a.dat"), 1));
  ASSERT_EQ(Failure::none, files.openItemFile(dir.file("b.dat"), 2));
  EXPECT_EQ("a1", files.readTextItem(1).value);
  EXPECT_EQ("b1", files.readTextItem(2).value);
  EXPECT_EQ("a2", files.readTextItem(1).value);
  // Closing and opening again starts at the front.
  files.closeAllFiles();
  // Using channel 2 again also shows that closing freed it; a channel still in use would answer
  // fileAlreadyOpen.
  ASSERT_EQ(Failure::none, files.openItemFile(dir.file("b.dat"), 2));
  EXPECT_EQ("b1", files.readTextItem(2).value);
}

// A file of five bytes open for byte access on channel 1.
class ByteAccess : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so the tests may rely on
  // channel 1 being open.
  void SetUp() override {
    dir_.write("rom.nes", "ABCDE");
    ASSERT_EQ(Failure::none, files_.openByteFile(dir_.file("rom.nes"), 1, kMustExist));
  }

  // Declared before the channels: members are destroyed in reverse order, so the files are closed
  // before the directory object goes.
  TempDir dir_;
  FileChannels files_;
};

// A read gives as many bytes as were asked for, and those behind the end of the file are zero.
// Being past the end is no failure here, unlike with items.
TEST_F(ByteAccess, ReadsZeroBytesBehindTheEnd) {
  // Five bytes come from the file and 11 are filled in to make the 16 asked for.
  EXPECT_EQ(std::string("ABCDE") + std::string(11, '\0'), files_.readBytesAt(1, 1, 16).value);
  EXPECT_EQ(std::string(1, '\0'), files_.readBytesAt(1, 6, 1).value);
  EXPECT_EQ(std::string(3, '\0'), files_.readBytesAt(1, 1000, 3).value);
  // The position is the largest 32-bit signed integer, so the second byte lies beyond that range;
  // position and count must be added in a wider type.
  EXPECT_EQ(std::string(2, '\0'), files_.readBytesAt(1, 2147483647.0, 2).value);
  const Outcome<Text> nothing = files_.readBytesAt(1, 3, 0);
  EXPECT_TRUE(nothing.ok());
  EXPECT_EQ("", nothing.value);
  // Reads far behind the end leave no trace: the position given in the call alone decides what is
  // read.
  EXPECT_EQ("CD", files_.readBytesAt(1, 3, 2).value);
}

// Positions are rounded to the nearest whole number, halves to the even one: 2.5 becomes 2 and
// gives "B", 3.5 becomes 4 and gives "D". The result must then be at least 1, so 0.4 is refused
// and 0.6 reads "A".
TEST_F(ByteAccess, ConvertsPositionsToWholeNumbers) {
  // The conversion comes before the check for at least 1: -3e9 does not fit a 32-bit integer and
  // gives overflow, while -1 fits and gives badRecordNumber.
  struct {
    double position;
    Failure failure;
    const char* bytes;
  } kCases[] = {
      {0, Failure::badRecordNumber, ""}, {0.4, Failure::badRecordNumber, ""},
      {0.6, Failure::none, "A"},         {-1, Failure::badRecordNumber, ""},
      {2.5, Failure::none, "B"},         {3.5, Failure::none, "D"},
      {3e9, Failure::overflow, ""},      {-3e9, Failure::overflow, ""},
  };
  for (const auto& c : kCases) {
    const Outcome<Text> read = files_.readBytesAt(1, c.position, 1);
    EXPECT_EQ(codeOf(c.failure), codeOf(read.failure)) << "read at " << c.position;
    if (read.ok()) {
      EXPECT_EQ(c.bytes, read.value) << "read at " << c.position;
    }
    // Writes are tried at the refused positions alone, so the file must still hold ABCDE after the
    // loop.
    if (c.failure != Failure::none) {
      EXPECT_EQ(codeOf(c.failure), codeOf(files_.writeBytesAt(1, c.position, "x")))
          << "write at " << c.position;
    }
  }
  EXPECT_EQ("ABCDE", dir_.read("rom.nes"));
}

// A write replaces just the bytes it covers, and one that starts behind the end lengthens the
// file, with zero bytes in the gap.
TEST_F(ByteAccess, WritesInPlaceAndLengthensTheFile) {
  EXPECT_EQ(Failure::none, files_.writeBytesAt(1, 2, "xy"));
  // Writing no bytes is a success that changes nothing; the E at position 5 stays.
  EXPECT_EQ(Failure::none, files_.writeBytesAt(1, 5, ""));
  // The file is read by its name while the channel is still open and unflushed, so a write must
  // have reached the file system when the call returns.
  EXPECT_EQ("AxyDE", dir_.read("rom.nes"));
  // The file has 5 bytes, so positions 6 and 7 become zero bytes and the length becomes 8.
  EXPECT_EQ(Failure::none, files_.writeBytesAt(1, 8, "!"));
  // The length is given because a string built from the literal alone would end at the first zero
  // byte.
  EXPECT_EQ(std::string("AxyDE\0\0!", 8), dir_.read("rom.nes"));
}

// Bytes cached per channel would break this: what one channel writes must be in the very next read
// of the other, in both directions.
TEST_F(ByteAccess, SameFileOnTwoChannelsSeesEveryWrite) {
  ASSERT_EQ(Failure::none, files_.openByteFile(dir_.file("rom.nes"), 2, kMustExist));
  EXPECT_EQ(Failure::none, files_.writeBytesAt(1, 4, "\x01\x02"));
  EXPECT_EQ("C\x01\x02", files_.readBytesAt(2, 3, 3).value);
  EXPECT_EQ(Failure::none, files_.writeBytesAt(2, 1, "z"));
  EXPECT_EQ("z", files_.readBytesAt(1, 1, 1).value);
  // Checked first, because two empty identities would also compare equal below.
  ASSERT_TRUE(files_.identityOf(1).has_value());
  EXPECT_EQ(files_.identityOf(1), files_.identityOf(2));
}

TEST(ByteFiles, WriteBehindTheEndOfAnEmptyFile) {
  TempDir dir;
  dir.write("empty.ono", "");
  FileChannels files;
  ASSERT_EQ(Failure::none, files.openByteFile(dir.file("empty.ono"), 2, kMustExist));
  // Position 10 in an empty file leaves nine zero bytes in front of the Q.
  EXPECT_EQ(Failure::none, files.writeBytesAt(2, 10, "Q"));
  EXPECT_EQ(std::string(9, '\0') + "Q", dir.read("empty.ono"));
}

// Opening with kCreatesMissing is the case to watch: a create that also cut an existing file to
// length 0 would lose its content before a byte was written.
TEST(ByteFiles, OpeningNeverChangesTheFile) {
  TempDir dir;
  dir.write("rom.nes", "keep me");
  FileChannels files;
  ASSERT_EQ(Failure::none, files.openByteFile(dir.file("rom.nes"), 1, kCreatesMissing));
  files.closeAllFiles();
  EXPECT_EQ("keep me", dir.read("rom.nes"));
}

TEST(ByteFiles, CreatesAMissingFileOnlyWhenAsked) {
  TempDir dir;
  FileChannels files;
  // The refused opens must leave channel 1 free, since the creating open below uses the same
  // number.
  EXPECT_EQ(Failure::fileNotFound, files.openByteFile(dir.file("new.ono"), 1, kMustExist));
  EXPECT_FALSE(dir.exists("new.ono"));
  EXPECT_EQ(Failure::fileNotFound, files.openItemFile(dir.file("new.ono"), 1));
  ASSERT_EQ(Failure::none, files.openByteFile(dir.file("new.ono"), 1, kCreatesMissing));
  files.closeAllFiles();
  EXPECT_TRUE(dir.exists("new.ono"));
  EXPECT_EQ("", dir.read("new.ono"));
}

// Tells three kinds of misuse apart: a number out of range or not open gives badFileNameOrNumber,
// an open channel opened again gives fileAlreadyOpen, and a call that does not fit the way the
// channel was opened gives badFileMode.
TEST(FileChannels, RefusesMisusedChannels) {
  TempDir dir;
  dir.write("a.dat", "1,2");
  const std::string a = dir.file("a.dat");
  FileChannels files;
  // bad names and numbers
  EXPECT_EQ(Failure::badFileNameOrNumber, files.openItemFile("", 1));
  EXPECT_EQ(Failure::badFileNameOrNumber, files.openByteFile("", 1, kCreatesMissing));
  // These lie just outside the valid range of 1 to 255, plus one negative number; 255 itself is
  // opened further down.
  for (int channel : {0, -1, 256}) {
    EXPECT_EQ(Failure::badFileNameOrNumber, files.openItemFile(a, channel)) << channel;
    EXPECT_EQ(Failure::badFileNameOrNumber, files.openByteFile(a, channel, kMustExist)) << channel;
    EXPECT_EQ(Failure::badFileNameOrNumber, files.readTextItem(channel).failure) << channel;
    EXPECT_EQ(Failure::badFileNameOrNumber, files.readBytesAt(channel, 1, 1).failure) << channel;
    EXPECT_FALSE(files.identityOf(channel).has_value());
  }
  // closed channels
  EXPECT_EQ(Failure::badFileNameOrNumber, files.readTextItem(3).failure);
  EXPECT_EQ(Failure::badFileNameOrNumber, files.readNumberItem(3).failure);
  EXPECT_EQ(Failure::badFileNameOrNumber, files.readBytesAt(3, 1, 1).failure);
  EXPECT_EQ(Failure::badFileNameOrNumber, files.writeBytesAt(3, 1, "x"));
  // Position 0 is bad as well, but the channel is checked first, so the answer is about the
  // channel and not badRecordNumber.
  EXPECT_EQ(Failure::badFileNameOrNumber, files.writeBytesAt(3, 0, "x"));
  EXPECT_FALSE(files.identityOf(3).has_value());
  // open channels, the wrong use
  ASSERT_EQ(Failure::none, files.openItemFile(a, 1));
  // The same file may be open on two channels at once, here for items on one and for bytes on the
  // other.
  ASSERT_EQ(Failure::none, files.openByteFile(a, 255, kMustExist));
  EXPECT_EQ(Failure::fileAlreadyOpen, files.openItemFile(a, 1));
  EXPECT_EQ(Failure::fileAlreadyOpen, files.openByteFile(a, 255, kMustExist));
  EXPECT_EQ(Failure::badFileMode, files.readBytesAt(1, 1, 1).failure);
  EXPECT_EQ(Failure::badFileMode, files.writeBytesAt(1, 1, "x"));
  EXPECT_EQ(Failure::badFileMode, files.readTextItem(255).failure);
  EXPECT_EQ(Failure::badFileMode, files.readNumberItem(255).failure);
  // The misuse took nothing from the item channel.
  EXPECT_EQ(1, files.readNumberItem(1).value);
  // Closing twice in a row shows that closing with nothing open is allowed.
  files.closeAllFiles();
  files.closeAllFiles();
  EXPECT_EQ(Failure::badFileNameOrNumber, files.readTextItem(1).failure);
  EXPECT_EQ("1,2", dir.read("a.dat"));
}

// The refusals have to be the same for item files and byte files, and a refused open must leave
// the channel closed.
TEST(FileChannels, MapsRefusalsOfTheFileSystem) {
  TempDir dir;
  dir.write("file", "x");
  std::filesystem::create_directory(dir.path() / "sub");
  // If opening the FIFO waited for the other end, this test would hang instead of failing.
  ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0666));
  // The system reports a missing file and a missing directory with the same error, ENOENT, so the
  // first two cases need a look at the directory to be told apart. The name with a zero byte
  // would, if cut there, name the existing "file" and open it. A name of 300 characters is longer
  // than the 255 bytes Linux file systems commonly allow.
  struct {
    std::string name;
    Failure failure;
  } kCases[] = {
      {dir.file("missing"), Failure::fileNotFound},
      {dir.file("no-dir/missing"), Failure::pathNotFound},
      {dir.file("file/missing"), Failure::pathNotFound},
      {dir.file("sub"), Failure::pathFileAccessError},
      {dir.file("sub/"), Failure::pathFileAccessError},
      // Opening a FIFO must neither wait for a writer nor hand out a channel that hangs.
      {dir.file("fifo"), Failure::pathFileAccessError},
      // Devices read endless or no bytes, and /dev/full takes writes that never read back.
      {"/dev/null", Failure::pathFileAccessError},
      {"/dev/zero", Failure::pathFileAccessError},
      {"/dev/full", Failure::pathFileAccessError},
      {dir.file("file") + std::string(1, '\0') + "x", Failure::badFileName},
      {dir.file(std::string(300, 'n')), Failure::badFileName},
  };
  // One object serves all cases, so a refused open that still held channel 1 would turn the next
  // answer into fileAlreadyOpen.
  FileChannels files;
  for (const auto& c : kCases) {
    const std::string name = shown(c.name);
    EXPECT_EQ(codeOf(c.failure), codeOf(files.openItemFile(c.name, 1))) << name;
    EXPECT_EQ(codeOf(c.failure), codeOf(files.openByteFile(c.name, 1, kMustExist))) << name;
    EXPECT_FALSE(files.identityOf(1).has_value()) << name;
  }
  // Creating cannot help a missing directory, nor a directory.
  EXPECT_EQ(Failure::pathNotFound, files.openByteFile(dir.file("no-dir/new"), 1, kCreatesMissing));
  EXPECT_EQ(Failure::pathFileAccessError, files.openByteFile(dir.file("sub"), 1, kCreatesMissing));
  // Nor a link to a file in a missing directory: a missing file is no answer when creating,
  // and 53 would make the trap say that the level file does not exist.
  std::filesystem::create_symlink(dir.path() / "no-dir" / "target", dir.path() / "link");
  EXPECT_EQ(Failure::pathNotFound, files.openByteFile(dir.file("link"), 1, kCreatesMissing));
  // Neither the direct name nor the link may make the missing directory come into being.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "no-dir"));
}

// Gives one line of text when the codes differ and nothing when they agree. Code in a child
// process collects these lines, because a failed test check there would not be counted in the
// parent.
std::string mismatch(const char* what, Failure expected, Failure got) {
  if (expected == got) {
    return "";
  }
  return std::string(what) + ": expected " + std::to_string(codeOf(expected)) + ", got " +
         std::to_string(codeOf(got)) + "\n";
}

TEST(FileChannels, FallsBackToTheAccessTheFileAllows) {
  TempDir dir;
  // The child runs as another user, who must be able to enter the directory; otherwise each open
  // would fail because of the directory and not the file's own bits.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  dir.write("read-only.nes", "RO");
  dir.write("write-only.nes", "WO");
  dir.write("hidden.dat", "x");
  chmod(dir.file("read-only.nes").c_str(), 0444);
  chmod(dir.file("write-only.nes").c_str(), 0222);
  chmod(dir.file("hidden.dat").c_str(), 0);
  std::filesystem::create_directory(dir.path() / "closed");
  // Mode 0555 lets the child look names up in the directory but not add one.
  chmod(dir.file("closed").c_str(), 0555);
  // Run without privileges because root passes permission checks, so under root these bits would
  // refuse nothing.
  const std::optional<std::string> problems = inChildProcess(
      [&dir] {
        FileChannels files;
        std::string found;
        found += mismatch("open read-only", Failure::none,
                          files.openByteFile(dir.file("read-only.nes"), 1, kMustExist));
        // Three bytes are asked of a two-byte file, so the zero fill is also checked on a channel
        // that may only read.
        const Outcome<Text> readOnly = files.readBytesAt(1, 1, 3);
        found += mismatch("read read-only", Failure::none, readOnly.failure);
        if (readOnly.value != std::string("RO\0", 3)) {
          found += "read read-only gave \"" + shown(readOnly.value) + "\"\n";
        }
        // The open has succeeded with reading alone, so the refusal comes at the write.
        found += mismatch("write read-only", Failure::pathFileAccessError,
                          files.writeBytesAt(1, 1, "x"));
        if (!files.refusesWrites(1)) {
          found += "a file opened for reading only does not say that it refuses writes\n";
        }
        // A file that could only be written can be neither shown nor checked: not used.
        found += mismatch("open write-only", Failure::pathFileAccessError,
                          files.openByteFile(dir.file("write-only.nes"), 2, kMustExist));
        // The refused open left channel 2 closed, so the number itself is bad here, not the way it
        // is used.
        found += mismatch("read write-only", Failure::badFileNameOrNumber,
                          files.readBytesAt(2, 1, 1).failure);
        found += mismatch("open unreadable items", Failure::pathFileAccessError,
                          files.openItemFile(dir.file("hidden.dat"), 3));
        found += mismatch("open unreadable bytes", Failure::pathFileAccessError,
                          files.openByteFile(dir.file("hidden.dat"), 3, kMustExist));
        found += mismatch("create in a closed directory", Failure::pathFileAccessError,
                          files.openByteFile(dir.file("closed/new.ono"), 3, kCreatesMissing));
        return found;
      },
      kAsNobody);
  // No value means that the child could not be run as asked; an empty text means that it ran and
  // found no problem.
  if (!problems.has_value()) {
    GTEST_SKIP() << "no unprivileged user to run as, so permission bits cannot be tried";
  }
  EXPECT_EQ("", *problems);
  EXPECT_EQ("RO", dir.read("read-only.nes"));
  // The test may not read a write-only file either, unless it runs as root.
  chmod(dir.file("write-only.nes").c_str(), 0644);
  EXPECT_EQ("WO", dir.read("write-only.nes"));
}

// Runs in a child because a lowered hard limit cannot be raised again by an ordinary process and
// would hamper the tests that follow.
TEST(FileChannels, TooManyOpenFilesIsCode67) {
  TempDir dir;
  dir.write("a.dat", "x");
  const std::optional<std::string> problems = inChildProcess(
      [&dir] {
        // With a limit of 8 the descriptors 0 to 7 can exist, some of them already in use, so well
        // before the 20th open one has to be refused.
        const rlimit few{8, 8};
        if (setrlimit(RLIMIT_NOFILE, &few) != 0) {
          return std::string("setrlimit failed\n");
        }
        FileChannels files;
        Failure last = Failure::none;
        // Stops at the first failure and keeps it. If all 20 opens succeeded, `last` would still
        // be none and be reported as a mismatch.
        for (int channel = 1; channel <= 20 && last == Failure::none; ++channel) {
          last = files.openItemFile(dir.file("a.dat"), channel);
        }
        return mismatch("open beyond the limit", Failure::tooManyFiles, last);
      },
      kAsCaller);
  if (!problems.has_value()) {
    GTEST_SKIP() << "no child process could be started";
  }
  EXPECT_EQ("", *problems);
}

TEST(FileChannels, FileHeldByAnotherProgramIsCode70) {
  // A running program cannot be opened for writing, even by one who may write it.
  const std::string running = std::filesystem::read_symlink("/proc/self/exe").string();
  FileChannels files;
  // Without write permission the open would be refused for another reason and could fall back to
  // reading, so the check makes sense just for a writable program.
  if (access(running.c_str(), W_OK) == 0) {
    EXPECT_EQ(Failure::permissionDenied, files.openByteFile(running, 1, kMustExist));
  }
  // A lease makes an open wait for the holder to give the file up; it is refused at once.
  TempDir dir;
  dir.write("leased.nes", "L");
  const std::optional<std::string> problems = inChildProcess(
      [&dir] {
        // The kernel tells the holder of a lease with SIGIO that another open wants the file, and
        // the default action of that signal would end the process.
        signal(SIGIO, SIG_IGN);
        const int holder = open(dir.file("leased.nes").c_str(), O_RDONLY);
        // A read lease needs a descriptor opened for reading, and some file systems grant none;
        // then there is nothing to test and the word "skip" goes to the parent.
        if (holder < 0 || fcntl(holder, F_SETLEASE, F_RDLCK) != 0) {
          return std::string("skip");
        }
        FileChannels channels;
        return mismatch("open under a lease", Failure::permissionDenied,
                        channels.openByteFile(dir.file("leased.nes"), 1, kMustExist));
      },
      kAsCaller);
  ASSERT_TRUE(problems.has_value());
  if (*problems == "skip") {
    GTEST_SKIP() << "this file system grants no leases";
  }
  EXPECT_EQ("", *problems);
  EXPECT_EQ("L", dir.read("leased.nes"));
}

// A change of two bytes is never cut in two: a signal that comes between them acts once the
// change has ended, and the file holds both bytes.
TEST(FileChanges, ASignalDuringAChangeActsAfterItsLastByte) {
  TempDir dir;
  dir.write("rom.nes", "ABCD");
  // The signal is meant to end a process, so the change is made in a child and the parent judges
  // how it died. The child leaves with _exit, which runs no destructors, so the temporary
  // directory is still there for the parent to look at.
  const pid_t child = fork();
  if (child == 0) {
    FileChannels files;
    if (files.openByteFile(dir.file("rom.nes"), 1, kMustExist) != Failure::none) {
      _exit(1);
    }
    {
      // The guard lives in a block of its own so that it ends, and the held signal acts, before
      // the _exit(3) behind the block.
      ChangeGuard change(files, 1);
      if (change.begun() != Failure::none) {
        _exit(1);
      }
      const Failure low = files.writeBytesAt(1, 2, "x");
      // Sent between the two writes: if it acted at once, the file would be left as AxCD.
      kill(getpid(), SIGTERM);
      const Failure high = files.writeBytesAt(1, 3, "y");
      if (low != Failure::none || high != Failure::none || files.flushChanges(1) != Failure::none) {
        _exit(2);
      }
    }
    // Reached if the signal did not act when the guard ended, which the parent sees as a normal
    // exit and not as death by SIGTERM.
    _exit(3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ("AxyD", dir.read("rom.nes"));
}

TEST(FileChanges, AFileLockedByAnotherProgramIsWaitedForThenRefusedWith70) {
  TempDir dir;
  dir.write("rom.nes", "ABCD");
  // A flock lock belongs to the open file and not to the process, so this separate open stands in
  // for another program.
  const int other = open(dir.file("rom.nes").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(0, flock(other, LOCK_EX));
  FileChannels files;
  ASSERT_EQ(Failure::none, files.openByteFile(dir.file("rom.nes"), 1, kMustExist));
  // The guard is a temporary that ends with this statement. It waits for the lock, gives up, and
  // must leave no claim behind.
  EXPECT_EQ(Failure::permissionDenied, ChangeGuard(files, 1).begun());
  flock(other, LOCK_UN);
  {
    // Named so that the lock lasts to the end of the block; a temporary would give it up at once.
    const ChangeGuard change(files, 1);
    EXPECT_EQ(Failure::none, change.begun());
    // Held now by the channel: the other program is kept out until the change ends.
    EXPECT_NE(0, flock(other, LOCK_EX | LOCK_NB));
  }
  EXPECT_EQ(0, flock(other, LOCK_EX | LOCK_NB));
  close(other);
  // Channel 2 was not opened, so there is no file to lock and the failure is about the number.
  EXPECT_EQ(Failure::badFileNameOrNumber, ChangeGuard(files, 2).begun());
}

// The system's file system, but the first lock call lets a lock of another open file go a
// moment after the wait for it began.
class LockGivenUpMeanwhile : public platform::FileSystem {
 public:
  // The descriptor is borrowed: the test opens and closes it, and it has to stay open until the
  // thread has unlocked it.
  explicit LockGivenUpMeanwhile(int other) : other_(other) {}
  // Destroying a thread that is still joinable ends the program, so it is joined first; if no lock
  // call was made there is no thread to join.
  ~LockGivenUpMeanwhile() override {
    if (release_.joinable()) {
      release_.join();
    }
  }
  // Starts the release and then makes the real lock call, which waits while the thread sleeps. A
  // joinable thread also marks that the release has begun, so later calls start no second one.
  int lock(int descriptor, platform::LockKind kind, int waitMs) override {
    if (!release_.joinable()) {
      // The 100 ms give the lock call below time to find the file locked. The wait it is given has
      // to be longer than that, or the change would be refused.
      release_ = std::thread([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds{100});
        flock(other_, LOCK_UN);
      });
    }
    return platform::FileSystem::lock(descriptor, kind, waitMs);
  }

 private:
  int other_;
  std::thread release_;
};

// Another run's change is waited for, so a change that ends within the wait is no refusal.
TEST(FileChanges, ALockGivenUpWithinTheWaitIsTaken) {
  TempDir dir;
  dir.write("rom.nes", "ABCD");
  const int other = open(dir.file("rom.nes").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(0, flock(other, LOCK_EX));
  LockGivenUpMeanwhile fileSystem(other);
  FileChannels files(fileSystem);
  ASSERT_EQ(Failure::none, files.openByteFile(dir.file("rom.nes"), 1, kMustExist));
  // Success is possible only after the thread has unlocked the file, so closing the descriptor on
  // the next line cannot come too early.
  EXPECT_EQ(Failure::none, ChangeGuard(files, 1).begun());
  close(other);
}

// A read under the shared lock goes on beside other readers, waits for a writer (then 70),
// and keeps writers out until it is given up.
TEST(FileChanges, AReadingLockSharesWithReadersOnly) {
  TempDir dir;
  dir.write("rom.nes", "ABCD");
  const int other = open(dir.file("rom.nes").c_str(), O_RDONLY | O_CLOEXEC);
  FileChannels files;
  ASSERT_EQ(Failure::none, files.openByteFile(dir.file("rom.nes"), 1, kMustExist));
  // The other open file holds a shared lock, which an exclusive lock by the reading guard would
  // collide with.
  ASSERT_EQ(0, flock(other, LOCK_SH));
  {
    const ReadingGuard reading(files, 1);
    EXPECT_EQ(Failure::none, reading.begun());
    // The other side asks for an exclusive lock without waiting and is kept out by the guard's
    // shared lock.
    EXPECT_NE(0, flock(other, LOCK_EX | LOCK_NB));
  }
  // With the guard gone the exclusive lock is granted, and it stays held for the next line, where
  // it makes the reader's wait run out.
  EXPECT_EQ(0, flock(other, LOCK_EX | LOCK_NB));
  EXPECT_EQ(Failure::permissionDenied, ReadingGuard(files, 1).begun());
  close(other);
  EXPECT_EQ(Failure::badFileNameOrNumber, ReadingGuard(files, 2).begun());
}

// A write the file takes only in part, without an error, is a full disk; the count says how
// far it went.
TEST(FileChanges, AShortWriteIsAFullDisk) {
  TempDir dir;
  dir.write("rom.nes", "ABCD");
  FaultyFileSystem faulty({FaultyFileSystem::shortened(platform::FileCall::write, 1, 1, 0)});
  FileChannels files(faulty);
  ASSERT_EQ(Failure::none, files.openByteFile(dir.file("rom.nes"), 1, kMustExist));
  // Two bytes are asked for from position 2, but the file takes just the x; the y is lost without
  // an error from the system, so C keeps its place.
  const Written written = files.writeCountedAt(1, 2, "xy");
  EXPECT_EQ(Failure::diskFull, written.failure);
  EXPECT_EQ(1u, written.count);
  EXPECT_EQ("AxCD", dir.read("rom.nes"));
}

// Everything that can fail comes before the rename, so the old file keeps its name; only the
// directory's flush comes after it: reported, with the new file in place.
TEST(Replacements, FailBeforeTheRenameOrSayThatTheNewFileIsInPlace) {
  using platform::FileCall;
  // `error` is the errno the faulty call reports, `failure` the answer expected from putInPlace,
  // and `content` what the name holds afterwards. The two open cases leave "old dump", so the
  // directory has to be opened for its flush before the rename.
  const struct {
    const char* what;
    FileCall call;
    int error;
    Failure failure;
    const char* content;
  } kCases[] = {
      {"the file's flush", FileCall::flushFile, EIO, Failure::pathFileAccessError, "old dump"},
      {"a directory that cannot be read", FileCall::open, EACCES, Failure::pathFileAccessError,
       "old dump"},
      {"no descriptor left", FileCall::open, EMFILE, Failure::tooManyFiles, "old dump"},
      {"the rename", FileCall::rename, EXDEV, Failure::pathFileAccessError, "old dump"},
      {"the directory's flush", FileCall::flushDirectory, EIO, Failure::pathFileAccessError,
       "new dump"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("castle5.ono", "old dump");
    FaultyFileSystem faulty;
    FileChannels files(faulty);
    ASSERT_EQ(Failure::none, files.openReplacement(dir.file("castle5.ono"), 1));
    ASSERT_EQ(Failure::none, files.writeBytesAt(1, 1, "new dump"));
    // The fault is added after the open and the write have succeeded and aims at the next call of
    // its kind. If two opens have been made so far, the third one fails, which is the one inside
    // putInPlace.
    faulty.add(FaultyFileSystem::failure(c.call, faulty.callsOf(c.call) + 1, c.error));
    EXPECT_EQ(c.failure, files.putInPlace(1));
    // Makes sure that the fault was met; without this, a call that is no longer made could go
    // unnoticed.
    EXPECT_TRUE(faulty.struck());
    files.closeAllFiles();
    EXPECT_EQ(c.content, dir.read("castle5.ono"));
    // A single entry is left in the directory, so the new dump's working file is gone whether or
    // not the rename took place.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}));
  }
}

TEST(FileChanges, AWriteToAFileNoLongerUnderItsNameFailsWith75) {
  TempDir dir;
  dir.write("rom.nes", "ABCD");
  dir.write("copy.nes", "ABCD");
  dir.write("gone.nes", "ABCD");
  FileChannels files;
  ASSERT_EQ(Failure::none, files.openByteFile(dir.file("rom.nes"), 1, kMustExist));
  ASSERT_EQ(Failure::none, files.openByteFile(dir.file("gone.nes"), 2, kMustExist));
  // Another tool puts a copy in the file's place, or removes it.
  std::filesystem::rename(dir.path() / "copy.nes", dir.path() / "rom.nes");
  std::filesystem::remove(dir.path() / "gone.nes");
  EXPECT_EQ(Failure::pathFileAccessError, files.writeBytesAt(1, 1, "x"));
  EXPECT_EQ(Failure::pathFileAccessError, files.writeBytesAt(2, 1, "x"));
  // Reading is still allowed and comes from the file that was opened.
  EXPECT_EQ("ABCD", files.readBytesAt(1, 1, 4).value);
  EXPECT_EQ("ABCD", dir.read("rom.nes"));
}

// A flush can be the first to learn of a disk error, so its errno must map to the same failures as
// that of a write: ENOSPC to diskFull and EIO to pathFileAccessError.
TEST(FileChanges, AFlushThatFailsIsReportedAsAWriteWould) {
  const struct {
    int error;
    Failure failure;
  } kCases[] = {{EIO, Failure::pathFileAccessError}, {ENOSPC, Failure::diskFull}};
  for (const auto& c : kCases) {
    TempDir dir;
    dir.write("rom.nes", "ABCD");
    dir.write("castle5.ono", "old dump");
    const auto before = test::snapshotOf(dir.path());
    auto failingDisk = FaultyFileSystem::failingEvery(platform::FileCall::flushFile, c.error);
    FileChannels files(failingDisk);
    ASSERT_EQ(Failure::none, files.openByteFile(dir.file("rom.nes"), 1, kMustExist));
    // Nothing was written, yet the flush is made and its error reported, because the channel was
    // opened for writing.
    EXPECT_EQ(c.failure, files.flushChanges(1));
    // A new dump that cannot be put on the disk never takes the name.
    ASSERT_EQ(Failure::none, files.openReplacement(dir.file("castle5.ono"), 2));
    ASSERT_EQ(Failure::none, files.writeBytesAt(2, 1, "new dump"));
    EXPECT_EQ(c.failure, files.putInPlace(2));
    files.closeAllFiles();
    // After closing, the directory must look as it did at the start: the old dump under its name
    // and no working file beside it.
    EXPECT_EQ(before, test::snapshotOf(dir.path()));
  }
}

// Nothing is written through a file opened for reading only, so nothing is flushed: a read-only
// file system that has no flush at all (fsync fails with EINVAL there) adds no failure.
TEST(FileChanges, AFileThatMayOnlyBeReadHasNothingToFlush) {
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  dir.write("rom.nes", "ABCD");
  chmod(dir.file("rom.nes").c_str(), 0444);
  const std::optional<std::string> problems = inChildProcess(
      [&dir] {
        // Each flush of a file would fail with EIO, so an answer of none shows that no flush was
        // attempted.
        auto failingDisk = FaultyFileSystem::failingEvery(platform::FileCall::flushFile, EIO);
        FileChannels files(failingDisk);
        std::string found =
            mismatch("open", Failure::none, files.openByteFile(dir.file("rom.nes"), 1, kMustExist));
        // A change may begin on a file open for reading only; it is the write that would be
        // refused.
        const ChangeGuard change(files, 1);
        found += mismatch("change", Failure::none, change.begun());
        found += mismatch("flush", Failure::none, files.flushChanges(1));
        return found;
      },
      kAsNobody);
  if (!problems.has_value()) {
    GTEST_SKIP() << "no unprivileged user to run as, so permission bits cannot be tried";
  }
  EXPECT_EQ("", *problems);
}

// Until it is put in place, a replacement can be written to without its name changing or coming
// into being.
TEST(Replacements, TakeTheNameOnlyWhenPutInPlace) {
  TempDir dir;
  dir.write("castle5.ono", "old dump, longer than the new one");
  FileChannels files;
  ASSERT_EQ(Failure::none, files.openReplacement(dir.file("castle5.ono"), 1));
  ASSERT_EQ(Failure::none, files.openReplacement(dir.file("new5.ono"), 2));
  ASSERT_EQ(Failure::none, files.writeBytesAt(1, 1, "new dump"));
  // A replacement starts empty even if the name exists, so writing at position 3 leaves two zero
  // bytes in front.
  ASSERT_EQ(Failure::none, files.writeBytesAt(2, 3, "x"));
  EXPECT_EQ("old dump, longer than the new one", dir.read("castle5.ono"));
  EXPECT_FALSE(dir.exists("new5.ono"));
  EXPECT_EQ(Failure::none, files.putInPlace(1));
  EXPECT_EQ(Failure::none, files.putInPlace(2));
  files.closeAllFiles();
  // The new dump is shorter than the old one; no tail of the old text may remain, as it would
  // after writing over the file in place.
  EXPECT_EQ("new dump", dir.read("castle5.ono"));
  EXPECT_EQ(std::string("\0\0x", 3), dir.read("new5.ono"));
  // A replacement closed before it was put in place leaves nothing behind.
  const auto before = test::snapshotOf(dir.path());
  ASSERT_EQ(Failure::none, files.openReplacement(dir.file("castle5.ono"), 1));
  ASSERT_EQ(Failure::none, files.openReplacement(dir.file("other5.ono"), 2));
  ASSERT_EQ(Failure::none, files.writeBytesAt(1, 1, "half"));
  files.closeAllFiles();
  EXPECT_EQ(before, test::snapshotOf(dir.path()));
  // Only a replacement is put in place.
  ASSERT_EQ(Failure::none, files.openByteFile(dir.file("castle5.ono"), 1, kMustExist));
  // A plain byte file is open but of the wrong kind, while channel 2 below is closed, hence the
  // two different failures.
  EXPECT_EQ(Failure::badFileMode, files.putInPlace(1));
  EXPECT_EQ(Failure::badFileNameOrNumber, files.putInPlace(2));
}

// Putting a replacement in place renames over the name, which would destroy a link instead of
// changing its target, so such names are refused when the replacement is opened.
TEST(Replacements, NeverGoThroughALinkNorReplaceWhatIsNoFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "elsewhere");
  dir.write("work.nes", "work");
  dir.write("elsewhere/rom.nes", "rom");
  std::filesystem::create_directory(dir.path() / "sub5.ono");
  ASSERT_EQ(0, mkfifo(dir.file("fifo5.ono").c_str(), 0644));
  std::filesystem::create_symlink("work.nes", dir.path() / "near5.ono");
  std::filesystem::create_symlink(dir.path() / "elsewhere" / "rom.nes", dir.path() / "far5.ono");
  // Following this link would create missing.nes, and renaming over it would remove the link; the
  // snapshot would show either.
  std::filesystem::create_symlink("missing.nes", dir.path() / "dangling5.ono");
  const auto before = test::snapshotOf(dir.path());
  const struct {
    const char* name;
    Failure failure;
  } kCases[] = {
      {"near5.ono", Failure::pathFileAccessError},
      {"far5.ono", Failure::pathFileAccessError},
      {"dangling5.ono", Failure::pathFileAccessError},
      {"sub5.ono", Failure::pathFileAccessError},
      {"fifo5.ono", Failure::pathFileAccessError},
      {"nodir/castle5.ono", Failure::pathNotFound},
      {"", Failure::badFileNameOrNumber},
  };
  FileChannels files;
  for (const auto& c : kCases) {
    // The empty name is passed as it is, because joined to the directory's path it would no longer
    // be empty.
    const Text name = c.name[0] == '\0' ? Text() : Text(dir.file(c.name));
    EXPECT_EQ(codeOf(c.failure), codeOf(files.openReplacement(name, 1))) << c.name;
    EXPECT_FALSE(files.identityOf(1).has_value()) << c.name;
  }
  // Refusals must leave no working file behind, nor touch a link or the file it leads to.
  EXPECT_EQ(before, test::snapshotOf(dir.path()));
}

}  // namespace
}  // namespace qv
