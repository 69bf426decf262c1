// Writes the default alert sounds into the folder given (the program's
// "Res" folder): run by the build.
#include <cstdio>
#include <string>

#include "shell/alert_tones.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s RES_FOLDER\n", argv[0]);
    return 2;
  }
  std::string error;
  if (!shell::WriteAlertTones(argv[1], error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
