// A small program with known output, for testing the pty harness itself; each mode is one
// behaviour a real program under test may show.
//
//   pty_probe colours       SGR colours and blink, a hidden cursor, a UTF-8 glyph; asks
//                           "name? ", answers "hello <name>", rings the bell, exits with 3
//   pty_probe palette       one "X" per SGR foreground 30..37 and 90..97, then one blank per
//                           background 40..47
//   pty_probe lines N       prints "line 1" to "line N"
//   pty_probe raw restore   enters raw mode, asks "key? ", shows the key's code, restores
//   pty_probe raw leave     the same, but leaves the terminal in raw mode
//   pty_probe hang          prints "hanging" and waits for a signal
//   pty_probe pwd           prints the working directory and TERM
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int colours() {
  std::cout << "\x1b[31;40mRED\x1b[36;44mCYAN\x1b[91;47mBRIGHT\x1b[5;33;40mBLINK\x1b[0m plain "
               "\xe2\x98\xba\n";
  std::cout << "\x1b[?25l"
            << "name? " << std::flush;
  std::string name;
  std::getline(std::cin, name);
  std::cout << "hello " << name << "\a\n" << std::flush;
  return 3;
}

int palette() {
  for (int sgr = 30; sgr <= 37; ++sgr) {
    std::cout << "\x1b[" << sgr << "mX";
  }
  for (int sgr = 90; sgr <= 97; ++sgr) {
    std::cout << "\x1b[" << sgr << "mX";
  }
  for (int sgr = 40; sgr <= 47; ++sgr) {
    std::cout << "\x1b[" << sgr << "m ";
  }
  std::cout << "\x1b[0m\n" << std::flush;
  return 0;
}

int lines(int count) {
  for (int i = 1; i <= count; ++i) {
    std::cout << "line " << i << "\n";
  }
  std::cout << std::flush;
  return 0;
}

int raw(bool restore) {
  termios original{};
  tcgetattr(STDIN_FILENO, &original);
  termios changed = original;
  cfmakeraw(&changed);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &changed);
  const char prompt[] = "key? ";
  if (write(STDOUT_FILENO, prompt, sizeof prompt - 1) < 0) {
    return 1;
  }
  unsigned char key = 0;
  if (read(STDIN_FILENO, &key, 1) != 1) {
    return 1;
  }
  char answer[32];
  const int length = std::snprintf(answer, sizeof answer, "code %d\r\n", key);
  if (write(STDOUT_FILENO, answer, static_cast<std::size_t>(length)) < 0) {
    return 1;
  }
  if (restore) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &original);
  }
  return 0;
}

int hang() {
  std::cout << "hanging\n" << std::flush;
  for (;;) {
    pause();
  }
}

int pwd() {
  char directory[4096];
  const char* term = std::getenv("TERM");
  std::cout << (getcwd(directory, sizeof directory) ? directory : "?") << "\n"
            << "TERM=" << (term ? term : "") << "\n"
            << std::flush;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const std::string argument = argc > 2 ? argv[2] : "";
  if (mode == "colours") {
    return colours();
  }
  if (mode == "palette") {
    return palette();
  }
  if (mode == "lines") {
    return lines(std::atoi(argument.c_str()));
  }
  if (mode == "raw") {
    return raw(argument == "restore");
  }
  if (mode == "hang") {
    return hang();
  }
  if (mode == "pwd") {
    return pwd();
  }
  std::cerr << "pty_probe: unknown mode\n";
  return 2;
}
