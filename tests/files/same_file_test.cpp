// Two names lead to one file when the system says so, and may lead to one when they lie in one
// directory and differ only in the case of their letters.
#include "files/same_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace qv {
namespace {

using test::TempDir;

TEST(SameFile, FoldsTheCaseOfAsciiAndOfThePcCharactersLatinLetters) {
  const struct {
    Text name;
    Text folded;
  } kCases[] = {
      {"QUORVANE.NES", "quorvane.nes"},
      {"Levels.Dat", "levels.dat"},
      {"X1.ono", "x1.ono"},
      // Ç Ä Å É Æ Ö Ü Ñ: the PC characters' upper-case Latin letters.
      {"\x80\x8e\x8f\x90\x92\x99\x9a\xa5", "\x87\x84\x86\x82\x91\x94\x81\xa4"},
      // Lower case, digits, signs and the letters without an upper case stay.
      {"\x87\x82\xe1\x98 _-.~09[]@", "\x87\x82\xe1\x98 _-.~09[]@"},
      // Greek letters are no Latin ones: the sigma pair stays apart.
      {"\xe4", "\xe4"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.folded, foldedCase(c.name)) << c.name;
  }
}

TEST(SameFile, NamesInOneDirectoryThatDifferInCaseAloneMayBeOneFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "sub");
  dir.write("x1.ono", "ROM");
  platform::FileSystem& system = platform::systemFileSystem();
  // Names of PC characters, in a directory whose name is ASCII alike in both.
  const auto at = [&](const char* name) { return test::utf8Of(dir.path()) + "/" + name; };
  const struct {
    std::string first;
    std::string second;
    bool mayBeOne;
  } kCases[] = {
      {at("x1.ono"), at("x1.ono"), true},
      {at("x1.ono"), at("X1.ONO"), true},
      {at("x1.ono"), at("sub/../X1.ono"), true},  // another path to the same directory
      {at("new.ono"), at("NEW.ono"), true},       // neither there yet
      {at("\x82t\x82.ono"), at("\x90t\x90.ono"), true},
      {at("x1.ono"), at("x2.ono"), false},
      {at("x1.ono"), at("sub/X1.ono"), false},  // another directory
      {at("x1.ono"), at("x1.ono.bak"), false},
      {at("missing/x1.ono"), at("missing/X1.ono"), false},  // no directory to be one
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.mayBeOne, mayNameOneFile(system, c.first, c.second)) << c.first << " " << c.second;
    EXPECT_EQ(c.mayBeOne, mayNameOneFile(system, c.second, c.first)) << c.second << " " << c.first;
  }
}

}  // namespace
}  // namespace qv
